/*
 * Declares the dialog that edits one log row, given the row's id and its displayed values.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace orvalo {

class TfrmDM;
struct LogEdit;

// "修改日志": one log row's date, type, remark, amounts, account and member.
class TfrmPage3_M : public QDialog
{
    Q_OBJECT
public:
    TfrmPage3_M(TfrmDM &dm, qint64 id, const LogEdit &row, QWidget *parent = nullptr);

    // The keys are type, remark, in and out; any other gives null. The date and the two names have
    // their own widgets.
    QLineEdit *edit(const QString &key) const;
    QComboBox *accountBox() const { return m_account; }
    QComboBox *memberBox() const { return m_member; }
    QPushButton *saveButton() const { return m_save; }
    void save();

private:
    TfrmDM &m_dm;
    qint64 m_id;
    QDateEdit *m_date;
    QHash<QString, QLineEdit *> m_edits;
    QComboBox *m_account, *m_member;
    QPushButton *m_save;
};

} // namespace orvalo
