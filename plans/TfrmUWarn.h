/*
 * Declares the reminder settings widget, whose accessors hand out its live child widgets while the
 * handlers behind the buttons stay private.
 */
#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace orvalo {

class ListFrame;
struct WindowContext;

// "提醒设置": the book's monthly reminders with their new / save / cancel / delete and popup.
class TfrmUWarn : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmUWarn(WindowContext &ctx, QWidget *parent = nullptr);
    ListFrame *frame() const { return m_frame; }
    QGroupBox *group() const { return m_group; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *hintEdit() const { return m_hint; }
    QComboBox *memberBox() const { return m_member; }
    QButtonGroup *kinds() const { return m_kinds; }
    // Reloads the list without naming a row; save() calls the frame itself to pass the new ID.
    void myRef();

private:
    void showRow();
    void startNew();
    void save();
    void cancel();
    void remove();
    void setState(bool enabled);
    void modify();
    QString kind() const;

    // Held by reference, so the context must outlive the widget.
    WindowContext &m_ctx;
    QGroupBox *m_group;
    QLineEdit *m_amount, *m_hint;
    QComboBox *m_member;
    QButtonGroup *m_kinds;
    ListFrame *m_frame;
};

} // namespace orvalo
