#pragma once

#include <QGroupBox>

class QComboBox;
class QLineEdit;

namespace orvalo {

class ListFrame;
class TfrmDM;

// The panel "账户信息" and its new / save / cancel / delete, shared by the account window and
// the account step of the new-book wizard (which titles the amount "初始金额" and deletes
// without the balance test).
class AccountPanel : public QGroupBox
{
    Q_OBJECT
public:
    AccountPanel(TfrmDM &dm, bool wizardStep, QWidget *parent = nullptr);
    void attach(ListFrame *frame);

    QComboBox *typeBox() const { return m_type; }
    QComboBox *ownerBox() const { return m_owner; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *remarkEdit() const { return m_remark; }

Q_SIGNALS:
    void entering();
    void backToBrowse();
    void changed(); // a row was added or deleted

private:
    void showRow();
    void startNew();
    void save();
    void cancel();
    void remove();

    TfrmDM &m_dm;
    bool m_wizard;
    ListFrame *m_frame = nullptr;
    QComboBox *m_type, *m_owner;
    QLineEdit *m_name, *m_amount, *m_remark;
};

} // namespace orvalo
