#pragma once

#include <QString>

namespace orvalo::cli {

// Bad usage: the message, then the usage, on standard error; exit 2.
struct UsageError
{
    QString message;
};

// A refusal or failure: one line on standard error; exit 1.
struct CommandError
{
    QString message;
};

} // namespace orvalo::cli
