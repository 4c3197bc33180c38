#pragma once

#include <QString>

namespace orvalo {

// What a debt, credit or investment window gathers for one row; texts as typed.
struct OpenAmountInput
{
    QString date;   // "yyyy-mm-dd"
    QString name;   // the counterparty (debts, credits) or the investment category
    QString amount;
    QString account;
    QString member;
    QString remark;
};

// A repayment, a collection, or an amount change: what its dialog gathers.
struct RecordInput
{
    QString date;
    QString amount;
    QString account;
    QString member;
    QString remark;
};

// An investment return: principal back and profit (negative for a loss).
struct ReturnInput
{
    QString date;
    QString principal;
    QString profit;
    QString account;
    QString member;
    QString remark;
};

} // namespace orvalo
