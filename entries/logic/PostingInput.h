#pragma once

#include "core/Money.h"

#include <QString>

namespace orvalo {

// What an income or expense window gathers for one posting.
struct PostingInput
{
    QString date; // "yyyy-mm-dd"
    QString category;
    QString amount; // as typed
    QString account;
    QString member;
    QString remark;
};

// What a transfer window gathers.
struct TransferInput
{
    QString date;
    QString source;
    QString destination;
    QString amount;
    QString member;
    QString remark;
};

// A typed amount as exact money; anything but a decimal number is refused (field "amount").
Money requireAmount(const QString &text);

// A posting's account and member: each chosen (fields "account", "member") and no longer than a name.
void requireAccountAndMember(const QString &account, const QString &member);

} // namespace orvalo
