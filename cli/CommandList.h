#pragma once

#include "cli/Command.h"

#include <vector>

namespace orvalo::cli {

// Every command of the tool, in the order the help lists them.
class CommandList
{
public:
    static const CommandList &all();

    void add(Command command);
    const std::vector<Command> &commands() const { return m_commands; }

    // The command named by the first one or two words; *used tells how many words named it. A
    // command of two words is looked for before one of one word.
    const Command &find(const QStringList &words, int *used) const;

private:
    std::vector<Command> m_commands;
};

// The families, each in its own file.
void addToolCommands(CommandList &list);
void addBookCommands(CommandList &list);
void addEntryCommands(CommandList &list);
void addOpenAmountCommands(CommandList &list);
void addPlanCommands(CommandList &list);
void addLedgerCommands(CommandList &list);
void addListCommands(CommandList &list);
void addReportCommands(CommandList &list);
void addImportCommands(CommandList &list);
void addAccountCommands(CommandList &list);
void addSyncConflictCommands(CommandList &list);
void addSyncHouseholdCommands(CommandList &list);
void addSyncCommands(CommandList &list);

} // namespace orvalo::cli
