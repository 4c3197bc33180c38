#pragma once

#include "cli/CommandList.h"

namespace orvalo::cli {

// The help, made from the commands' declarations.
class Usage
{
public:
    // Every command with its synopsis and what it does, then what holds for all of them.
    static QString text(const CommandList &list);
    // One command: its synopsis, what it does, its arguments and its options.
    static QString of(const Command &command);
};

} // namespace orvalo::cli
