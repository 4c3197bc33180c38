#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace orvalo {

struct WindowContext;

// The open book's bill settings as the user sees them: which account each payment method books to
// and which category each keyword gives, each removable. They are added by teaching from a trade.
class TfrmBillSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBillSettings(WindowContext &ctx, QWidget *parent = nullptr);

    QTableWidget *accountTable() const { return m_accounts; }
    QTableWidget *ruleTable() const { return m_rules; }
    QPushButton *removeAccountButton() const { return m_removeAccount; }
    QPushButton *removeRuleButton() const { return m_removeRule; }

    void removeAccount(); // the chosen payment method's mapping
    void removeRule();    // the chosen keyword's rule

private:
    void reload();

    WindowContext &m_ctx;
    QTableWidget *m_accounts, *m_rules;
    QPushButton *m_removeAccount, *m_removeRule;
};

} // namespace orvalo
