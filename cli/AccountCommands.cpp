// Accounts by name: the rename the account window makes.
#include "cli/CommandList.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "masterdata/logic/Accounts.h"

namespace orvalo::cli {

void addAccountCommands(CommandList &list)
{
    list.add({
        .words = {"account", "rename"},
        .arguments = {{.name = "NAME", .help = "the account's name"}, {.name = "NEW", .help = "its new name"}},
        .argumentRefusal = "account rename needs the account's name and its new name",
        .options = {options::book},
        .help = "renames an account; every posting, record and log row naming it follows, as in the account window",
        .onBook =
            [](const Call &c) -> BookStep {
                // p is read here, so a wrong number of arguments is refused before the book is
                // opened. The step runs after this lambda has returned, which is why it captures p
                // by value.
                const QStringList p = c.arguments();
                return [=](Session &book) {
                    Statement st = book.dm().db().prepare(
                        QStringLiteral("SELECT ID, theType, FName, Remark FROM SAccount WHERE BName = ? AND AName = ?"));
                    // Binding the current book limits the match to that book, so an account of the
                    // same name in another book is not picked up.
                    st.bindAll(book.values().CurrentBook, p.at(0));
                    if (!st.next())
                        throw CommandError{QStringLiteral("no account ") + p.at(0)};
                    // modify() takes a whole set of account fields, so the type, owner and remark
                    // just read are handed back as they are and the name comes from the second
                    // argument.
                    Accounts(book.dm()).modify(st.integer(0), {.type = st.text(1), .owner = st.text(2), .name = p.at(1),
                                                               .remark = st.text(3), .amountText = QString()});
                };
            },
    });
}

} // namespace orvalo::cli
