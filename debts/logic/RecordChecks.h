#pragma once

#include "core/Money.h"
#include "debts/logic/OpenAmountInput.h"
#include "debts/logic/OpenAmountKind.h"

namespace orvalo {

class TfrmDM;

// Checks shared by the dialogs that add to a row: repayments, collections, returns, amount changes.
namespace RecordChecks {

// The account and member in the open book's spelling; each must be one of the book's (the dialogs
// offer only those), refused with the given messages otherwise.
void requireKnownNames(TfrmDM &dm, RecordInput &input, const QString &noAccount, const QString &noMember);

// An amount change's input, checked in the dialog's order (account, amount, member), remark at most 50.
RecordInput changeInput(TfrmDM &dm, RecordInput input);
// The amount of a change: a decimal number, not below 0.
Money changeAmount(const QString &text);

// How many records (repayments, collections, returns) a row has.
qint64 recordCount(TfrmDM &dm, const OpenAmountKind &kind, qint64 id);

} // namespace RecordChecks
} // namespace orvalo
