#pragma once

#include <QWidget>

namespace orvalo {

class AccountPanel;
class ListFrame;
struct AccountInput;
struct WindowContext;

// The accounts of the open book.
class TfrmA_Manage : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmA_Manage(WindowContext &ctx, QWidget *parent = nullptr);
    ListFrame *frame() const { return m_frame; }
    AccountPanel *panel() const { return m_panel; }
    void Ref();

protected:
    // Closing refreshes the dashboard; a destructor could run after the main window's dashboard is gone.
    void closeEvent(QCloseEvent *event) override;

private:
    AccountInput currentRow() const;

    WindowContext &m_ctx;
    AccountPanel *m_panel;
    ListFrame *m_frame;
};

} // namespace orvalo
