#pragma once

#include <QDialog>
#include <functional>

class QPushButton;

namespace orvalo {

class AccountPanel;
class ListFrame;
struct WindowContext;

// The account step of the new-book wizard: the first accounts with their initial amounts.
class TfrmNewA : public QDialog
{
    Q_OBJECT
public:
    TfrmNewA(WindowContext &ctx, std::function<void()> onFinished, QWidget *parent = nullptr);
    ListFrame *frame() const { return m_frame; }
    AccountPanel *panel() const { return m_panel; }
    QPushButton *finishButton() const { return m_finish; }
    void finish();

private:
    std::function<void()> m_onFinished;
    AccountPanel *m_panel;
    ListFrame *m_frame;
    QPushButton *m_finish;
};

} // namespace orvalo
