#pragma once

#include "masterdata/logic/Accounts.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;

namespace orvalo {

class TfrmDM;

// Changes an account's type, owner, name and remark; a new name reaches every table naming it.
class TfrmA_M : public QDialog
{
    Q_OBJECT
public:
    TfrmA_M(TfrmDM &dm, qint64 id, const AccountInput &current, std::function<void()> onSaved,
            QWidget *parent = nullptr);
    QComboBox *typeBox() const { return m_type; }
    QComboBox *ownerBox() const { return m_owner; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *remarkEdit() const { return m_remark; }
    void save();

private:
    TfrmDM &m_dm;
    qint64 m_id;
    std::function<void()> m_onSaved;
    QComboBox *m_type, *m_owner;
    QLineEdit *m_name, *m_remark;
};

} // namespace orvalo
