// The fund-flow log and the check of a book's kept figures against it.
#include "cli/CommandList.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "core/LedgerCheck.h"
#include "sync/journal/LogOrder.h"
#include "sync/journal/ReplayCheck.h"
#include "sync/journal/SyncJournal.h"

namespace orvalo::cli {

// Both commands only read and print the open book's figures. log puts out one row for each log
// entry; check puts out its findings and then ends with a CommandError if there were any.
void addLedgerCommands(CommandList &list)
{
    list.add({
        .words = {"log"},
        .argumentRefusal = "log takes only --book",
        .options = {options::book},
        .help = "the fund-flow log (the columns of UList), tab-separated, in ID order (a synced book: in its merged order)",
        .onBook =
            [](const Call &c) -> BookStep {
                c.arguments();
                return [](Session &book) {
                    Database &db = book.dm().db();
                    // Supplies two pieces of SQL for this book, a further condition and the sort
                    // order, so the command needs no branch of its own for synced books.
                    const sync::LogOrder order = sync::LogOrder::of(db, book.values().CurrentBook);
                    // The pieces are joined on as text after "BName = ?", so order.where has to
                    // continue that condition and order.ascending has to come last. The book's
                    // name is bound instead, so a quote in it cannot break the statement.
                    Statement st = db.prepare(QStringLiteral(
                        "SELECT ID, theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, theT, theID, theE "
                        "FROM UList WHERE BName = ?") + order.where + order.ascending);
                    // Parameters count from 1, while the columns read below count from 0.
                    st.bind(1, book.values().CurrentBook);
                    // The numbers are positions in the SELECT list: 0 is ID, 4 and 5 are theIn and
                    // theOut, 12 is theE. Adding or moving a column there shifts them and the
                    // printed order.
                    while (st.next())
                        book.printRow({QString::number(st.integer(0)), st.text(1), st.text(2), st.text(3),
                                       st.money(4).toPlain(), st.money(5).toPlain(), st.text(6), st.money(7).toPlain(),
                                       st.text(8), st.text(9), st.text(10), QString::number(st.integer(11)), st.text(12)});
                };
            },
    });
    list.add({
        .words = {"check"},
        .argumentRefusal = "check takes only --book and --replay",
        .options = {options::book,
                    {.name = "replay",
                     .help = "also rebuild a synced book from its genesis and its ops in a temporary folder and compare: "
                             "the first row that differs (\"replay\", where, what); exit 1 when it differs"}},
        .help = "PRAGMA quick_check; every account whose balance differs from the sum of its log rows (account, "
                "balance, logged); every debt, credit or investment whose kept total differs from its records "
                "(table, ID, kept, summed); every running aggregate row whose count or sum differs from a plain scan "
                "of the postings (aggregate, key, kept count, kept sum, scanned count, scanned sum); every posting without a "
                "log row (table, ID, \"no log row\"); exit 1 when any",
        .onBook =
            [](const Call &c) -> BookStep {
                c.arguments();
                const bool replay = c.isSet(QStringLiteral("replay"));
                return [replay](Session &book) {
                    // One run gathers all findings. They are printed in full before the first
                    // throw, so the user sees every difference although the error speaks of one
                    // sort only.
                    const LedgerCheck result = LedgerCheck::run(book.dm().db(), book.values().CurrentBook);
                    book.printRow({QStringLiteral("quick_check"), result.quickCheck});
                    for (const LedgerCheck::Drift &drift : result.drifts)
                        book.printRow({drift.account, drift.balance.toPlain(), drift.logged.toPlain()});
                    for (const LedgerCheck::RecordDrift &drift : result.recordDrifts)
                        book.printRow({drift.table, QString::number(drift.id), drift.stored.toPlain(), drift.recorded.toPlain()});
                    // The sorts of finding differ in width: three fields for an account, four for
                    // a record total, six for an aggregate and three for a posting without a log
                    // row.
                    for (const LedgerCheck::AggregateDrift &drift : result.aggregateDrifts)
                        book.printRow({drift.table, drift.key, QString::number(drift.keptCount), drift.keptSum.toPlain(),
                                       QString::number(drift.scannedCount), drift.scannedSum.toPlain()});
                    for (const LedgerCheck::UnloggedPosting &posting : result.unlogged)
                        book.printRow({posting.table, QString::number(posting.id), QStringLiteral("no log row")});
                    // The first failing check words the error and ends the command. With 2
                    // accounts off and 1 posting unlogged, the message is "2 account(s) differ
                    // from their log"; the posting shows only in its row above.
                    if (result.quickCheck != QLatin1String("ok"))
                        throw CommandError{QStringLiteral("the database file does not pass quick_check")};
                    if (!result.drifts.isEmpty())
                        throw CommandError{QStringLiteral("%1 account(s) differ from their log").arg(result.drifts.size())};
                    if (!result.recordDrifts.isEmpty())
                        throw CommandError{
                            QStringLiteral("%1 row(s) differ from the sum of their records").arg(result.recordDrifts.size())};
                    if (!result.aggregateDrifts.isEmpty())
                        throw CommandError{QStringLiteral("%1 running aggregate row(s) differ from the postings")
                                               .arg(result.aggregateDrifts.size())};
                    if (!result.unlogged.isEmpty())
                        throw CommandError{QStringLiteral("%1 posting(s) have no log row").arg(result.unlogged.size())};
                    // Reached only when every check above passed, so a replay is never started on
                    // a book already known to differ.
                    if (!replay)
                        return;
                    // Without this a book that does not sync would go into a replay it has nothing
                    // for; the user asked for one, so it is an error and not a silent success.
                    if (!sync::SyncJournal::state(book.dm().db(), book.values().CurrentBook))
                        throw CommandError{QStringLiteral("the book does not sync: nothing to replay")};
                    // A result that holds a value is a difference, printed as a row before the
                    // error is thrown; an empty one means that the replay matched.
                    if (const auto difference = sync::ReplayCheck::run(book.dm().db(), book.values().CurrentBook)) {
                        book.printRow({QStringLiteral("replay"), *difference});
                        throw CommandError{QStringLiteral("the book differs from a replay of its ops")};
                    }
                    book.printRow({QStringLiteral("replay"), QStringLiteral("ok")});
                };
            },
    });
}

} // namespace orvalo::cli
