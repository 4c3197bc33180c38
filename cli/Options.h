/*
 * Holds the option descriptions that several commands declare, plus two helpers that derive
 * variants of them. The descriptions are constants, so a command that needs another wording or
 * strictness passes one through a helper and declares the result.
 */
#pragma once

#include "cli/Command.h"

// The options every family shares, in one vocabulary.
namespace orvalo::cli::options {

// Takes its argument by value, so the change lands on a copy. required(account) makes the option
// mandatory for one command while account stays optional for the others.
inline Option required(Option o)
{
    o.required = true;
    return o;
}

inline Option withHelp(Option o, const QString &help)
{
    o.help = help;
    return o;
}

inline const Option book{.name = "book", .value = "B", .help = "the book (its password is read from ORVALO_PASSWORD)",
                         .required = true};
inline const Option date{.name = "date", .value = "D", .help = "the day, YYYY-MM-DD; today when not given"};
inline const Option amount{.name = "amount", .value = "X", .help = "the amount", .required = true};
inline const Option account{.name = "account", .value = "A", .help = "the account"};
inline const Option member{.name = "member", .value = "M", .help = "the family member"};
inline const Option remark{.name = "remark", .value = "R", .help = "the remark"};
inline const Option category{.name = "category", .value = "C", .help = "the category"};
inline const Option counterparty{.name = "counterparty", .value = "P", .help = "the creditor or debtor"};
inline const Option from{.name = "from", .value = "D", .help = "the first day of the period (with --to)"};
inline const Option to{.name = "to", .value = "D", .help = "the last day of the period (with --from)"};

} // namespace orvalo::cli::options
