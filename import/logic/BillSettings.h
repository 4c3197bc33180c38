#pragma once

#include <QList>
#include <QString>

namespace orvalo {

class TfrmDM;

// The open book's bill settings: which account (and member) each payment method books to, and
// which category a keyword of a trade's counterparty or description gives. Each change is one
// transaction; refusals throw ValidationError.
class BillSettings
{
public:
    explicit BillSettings(TfrmDM &dm) : m_dm(dm) {}

    struct AccountMapping
    {
        QString method;  // as the bill writes it: "招商银行储蓄卡(1234)", "零钱"
        QString account;
        QString member;  // empty: the member the import names
    };

    struct Rule
    {
        QString word;     // found in the counterparty or the description
        bool income = false;
        QString category; // an income or expense category
    };

    static constexpr int MethodLength = 60;

    QList<AccountMapping> accounts();
    QList<Rule> rules();

    // Adds the mapping, or changes the one of the same method.
    void setAccount(const AccountMapping &mapping);
    void removeAccount(const QString &method);
    // Adds the rule, or changes the one of the same word and direction.
    void setRule(const Rule &rule);
    void removeRule(const QString &word, bool income);

    static QString directionWord(bool income);

private:
    TfrmDM &m_dm;
};

} // namespace orvalo
