#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orvalo {

class TfrmDM;

// What the modify dialog shows of one reminder.
struct ReminderRow
{
    qint64 id = 0;
    QString kind, member, amount, hint;
};

// "预警修改": changes the amount and hint of one reminder; kind and member are shown only.
class TfrmUWarn_M : public QDialog
{
    Q_OBJECT
public:
    TfrmUWarn_M(TfrmDM &dm, const ReminderRow &row, QWidget *parent = nullptr);
    QLineEdit *kindEdit() const { return m_kind; }
    QLineEdit *memberEdit() const { return m_member; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *hintEdit() const { return m_hint; }
    QPushButton *saveButton() const { return m_save; }
    void save();

private:
    TfrmDM &m_dm;
    qint64 m_id;
    QLineEdit *m_kind, *m_member, *m_amount, *m_hint;
    QPushButton *m_save;
};

} // namespace orvalo
