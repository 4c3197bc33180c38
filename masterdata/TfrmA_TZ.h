#pragma once

#include "masterdata/logic/Accounts.h"

#include <QDialog>
#include <functional>

class QLineEdit;

namespace orvalo {

class TfrmDM;

// Sets an account's balance to the real amount; the difference is logged as "调账".
class TfrmA_TZ : public QDialog
{
    Q_OBJECT
public:
    TfrmA_TZ(TfrmDM &dm, qint64 id, const AccountInput &current, std::function<void()> onSaved,
             QWidget *parent = nullptr);
    QLineEdit *realEdit() const { return m_real; }
    void save();

private:
    TfrmDM &m_dm;
    qint64 m_id;
    std::function<void()> m_onSaved;
    QLineEdit *m_real;
};

} // namespace orvalo
