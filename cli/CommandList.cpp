/*
 * Collects the commands of all families in one list, built on first use, and finds a command by
 * its leading words.
 */
#include "cli/CommandList.h"

#include "cli/CliError.h"

namespace orvalo::cli {

const CommandList &CommandList::all()
{
    // Callers keep references to the commands inside this list. Nothing is added after the
    // initializer, so the vector does not move them.
    static const CommandList list = [] {
        CommandList l;
        for (void (*family)(CommandList &) : {addToolCommands, addBookCommands, addEntryCommands, addAccountCommands,
                                              addOpenAmountCommands, addPlanCommands, addLedgerCommands,
                                              addListCommands, addReportCommands, addImportCommands, addSyncHouseholdCommands,
                                              addSyncCommands, addSyncConflictCommands})
            family(l);
        return l;
    }();
    return list;
}

void CommandList::add(Command command)
{
    // Each ! turns a std::function into a bool, so the test holds when exactly one of the two is
    // set.
    Q_ASSERT(!command.run != !command.onBook);
    m_commands.push_back(std::move(command));
}

const Command &CommandList::find(const QStringList &words, int *used) const
{
    const QString first = words.value(0);
    bool isGroup = false;
    for (const Command &c : m_commands) {
        if (c.words.size() == 2 && c.words.first() == first) {
            isGroup = true;
            // value(1) is an empty string when there is no second word, so a bare group name
            // matches no action here. isGroup then picks the message: "entry foo" is an unknown
            // action after entry, while a first word that no command has is an unknown command.
            if (words.value(1) == c.words.last()) {
                *used = 2;
                return c;
            }
        }
    }
    for (const Command &c : m_commands) {
        if (c.words.size() == 1 && c.words.first() == first) {
            *used = 1;
            return c;
        }
    }
    if (isGroup)
        throw UsageError{QStringLiteral("unknown or missing action after ") + first};
    throw UsageError{QStringLiteral("unknown command: ") + first};
}

} // namespace orvalo::cli
