/*
 * Declares a dialog that lists family members and leads on to the account dialog, carrying a
 * callback for the end of the sequence.
 */
#pragma once

#include <QDialog>
#include <functional>

class QPushButton;

namespace orvalo {

class FamilyPanel;
class ListFrame;
struct WindowContext;

// The family step of the new-book wizard.
class TfrmNewF : public QDialog
{
    Q_OBJECT
public:
    TfrmNewF(WindowContext &ctx, std::function<void()> onFinished, QWidget *parent = nullptr);
    ListFrame *frame() const { return m_frame; }
    FamilyPanel *panel() const { return m_panel; }
    QPushButton *nextButton() const { return m_next; }
    void next();

private:
    // Kept after construction because next() passes it to the account dialog; it must outlive this
    // one.
    WindowContext &m_ctx;
    std::function<void()> m_onFinished;
    FamilyPanel *m_panel;
    ListFrame *m_frame;
    QPushButton *m_next;
};

} // namespace orvalo
