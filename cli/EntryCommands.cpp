// Income, expense and transfer postings.
#include "cli/CommandList.h"
#include "cli/Fields.h"
#include "cli/Options.h"
#include "cli/Session.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"

namespace orvalo::cli {

namespace {

// income, expense or transfer (nullptr).
const PostingKind *entryKind(const QString &kind)
{
    // The match is exact, including case. Null is a proper answer meaning a transfer, and an
    // unknown kind throws, so callers may branch on the pointer alone. The steps keep this pointer
    // until the book is open, so income() and expense() have to return objects that live that
    // long.
    if (kind == QLatin1String("income"))
        return &PostingKind::income();
    if (kind == QLatin1String("expense"))
        return &PostingKind::expense();
    if (kind == QLatin1String("transfer"))
        return nullptr;
    throw UsageError{QStringLiteral("unknown kind: ") + kind};
}

// What add and modify take from the options; the date defaults to today.
struct EntryValues
{
    QString date, amount, account, to, category, member, remark;

    explicit EntryValues(const Call &c)
        : date(c.value(QStringLiteral("date"))), amount(c.value(QStringLiteral("amount"))),
          account(c.value(QStringLiteral("account"))), to(c.value(QStringLiteral("to-account"))),
          category(c.value(QStringLiteral("category"))), member(c.value(QStringLiteral("member"))),
          remark(c.value(QStringLiteral("remark")))
    {
        // Covers both a missing --date and an empty one written as --date=. The day is the
        // session's, so it agrees with the rest of the run.
        if (date.isEmpty())
            date = c.session.todayText();
        // The result is not used: posting() and transfer() pass on the text itself. The call
        // stands here so that the date is looked at while the command line is read, before the
        // book is opened.
        parseDate(date);
    }
    // The values are matched to the fields by position and all of them are text, so two in the
    // wrong order would still compile. The destination account is not passed on for income or
    // expense, nor the category for a transfer.
    PostingInput posting() const { return {date, category, amount, account, member, remark}; }
    TransferInput transfer() const { return {date, account, to, amount, member, remark}; }
};

void requireEntry(bool exists, qint64 id)
{
    // An ID that is well formed but has no entry is a CommandError, exit code 1 without the usage
    // text, unlike an unknown kind, which is bad usage and exit code 2.
    if (!exists)
        throw CommandError{QStringLiteral("no such entry: %1").arg(id)};
}

const Argument Kind{.name = "KIND", .help = "income, expense or transfer"};
const Argument Id{.name = "ID", .help = "the posting's ID"};

QList<Option> entryOptions()
{
    using namespace options;
    // The required mark is for the help text. EntryValues takes a missing account or member as an
    // empty string and hands it on to save() or modify().
    return {book,
            date,
            amount,
            required(withHelp(account, "the account (a transfer's source account)")),
            {.name = "to-account", .value = "T", .help = "a transfer's destination account"},
            withHelp(category, "the income or expense category"),
            required(member),
            remark};
}

} // namespace

void addEntryCommands(CommandList &list)
{
    list.add({
        .words = {"entry", "add"},
        .arguments = {Kind},
        .argumentRefusal = "entry add needs a kind",
        .options = entryOptions(),
        .help = "books a posting as the entry window does; prints the new ID",
        .onBook =
            [](const Call &c) -> BookStep {
                // The kind is checked before the options are read, so with both a wrong kind and a
                // wrong date the kind is the one reported.
                const PostingKind *kind = entryKind(c.arguments().first());
                const EntryValues values(c);
                return [=](Session &book) {
                    // The ID that save() returns is the only output, and an exception from save()
                    // leaves standard output empty.
                    book.out() << (kind ? Postings(book.dm(), *kind).save(values.posting())
                                        : Transfers(book.dm()).save(values.transfer()))
                               << "\n";
                };
            },
    });
    list.add({
        .words = {"entry", "modify"},
        .arguments = {Kind, Id},
        .argumentRefusal = "entry modify needs a kind and an ID",
        .options = entryOptions(),
        .help = "changes a posting; the same options as entry add",
        .onBook =
            [](const Call &c) -> BookStep {
                const QStringList p = c.arguments();
                const PostingKind *kind = entryKind(p.at(0));
                const qint64 id = parseId(p.at(1));
                const EntryValues values(c);
                return [=](Session &book) {
                    // The stored posting is not used to fill gaps. An option left out reaches
                    // modify() as an empty string, and a date left out as today, so a caller has
                    // to repeat the values that should stay.
                    if (kind)
                        Postings(book.dm(), *kind).modify(id, values.posting());
                    else
                        Transfers(book.dm()).modify(id, values.transfer());
                };
            },
    });
    list.add({
        .words = {"entry", "delete"},
        .arguments = {Kind, Id},
        .argumentRefusal = "entry delete needs a kind and an ID",
        .options = {options::book},
        .help = "deletes a posting and moves its money back",
        .onBook =
            [](const Call &c) -> BookStep {
                const QStringList p = c.arguments();
                const PostingKind *kind = entryKind(p.at(0));
                const qint64 id = parseId(p.at(1));
                return [=](Session &book) {
                    if (kind) {
                        Postings postings(book.dm(), *kind);
                        // The lookup comes before remove(), so an unknown ID ends the command with
                        // a message and nothing is removed. It uses the same object, and so the
                        // same kind, as the removal.
                        requireEntry(postings.row(id).has_value(), id);
                        postings.remove(id);
                    } else {
                        Transfers transfers(book.dm());
                        // Transfers are looked up through their own class, so the ID is checked
                        // against transfers and not against income or expense postings.
                        requireEntry(transfers.row(id).has_value(), id);
                        transfers.remove(id);
                    }
                };
            },
    });
    list.add({
        .words = {"entry", "list"},
        .arguments = {Kind},
        .argumentRefusal = "entry list needs a kind",
        .options = {options::book},
        .help = "the postings in ID order: ID, date, category, amount, account, member, remark (a transfer: ID, "
                "date, source, destination, amount, member, remark)",
        .onBook =
            [](const Call &c) -> BookStep {
                const PostingKind *kind = entryKind(c.arguments().first());
                return [=](Session &book) {
                    if (kind) {
                        // Before C++23 the temporary Postings is destroyed before the loop's first
                        // pass, so rows() has to return a list of its own and not a reference into
                        // the object. The same holds for Transfers below.
                        for (const Postings::Row &r : Postings(book.dm(), *kind).rows())
                            book.printRow({QString::number(r.id), r.date, r.category, r.amount.toPlain(), r.account,
                                           r.member, r.remark});
                    } else {
                        // Both kinds print seven columns, but not the same ones: the amount is the
                        // fourth for a posting and the fifth for a transfer, which has two
                        // accounts in third and fourth place. A script reading the list has to
                        // know the kind it asked for.
                        for (const Transfers::Row &r : Transfers(book.dm()).rows())
                            book.printRow({QString::number(r.id), r.date, r.source, r.destination, r.amount.toPlain(),
                                           r.member, r.remark});
                    }
                };
            },
    });
}

} // namespace orvalo::cli
