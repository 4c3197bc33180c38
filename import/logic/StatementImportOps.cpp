/*
 * Turns one import run into a journal op and back again. record() writes each line that will book
 * as a CBOR map and replaces account, category and member names by places in a shared list of
 * names. applyRun() reads the same keys, rebuilds a Preview from them and hands it to relink() and
 * then run(). The two sides must agree on every key, since one renamed on one side alone would
 * read as missing on the other.
 */
#include "import/logic/StatementImportOps.h"

#include "entries/logic/PostingKind.h"
#include "import/logic/ImportOpArgs.h"
#include "import/logic/StatementImport.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncOpScope.h"

#include <QCborMap>

namespace orvalo {

namespace {

const QString Account = QStringLiteral("SAccount");
const QString AccountColumn = QStringLiteral("AName");

} // namespace

void StatementImportOps::record(TfrmDM &dm, sync::SyncOpScope &op, const QString &layout, const QString &account,
                                const QList<StatementEntry> &lines)
{
    if (!op.active())
        return;
    // Replayed, the op is stored as it came, whatever it booked here.
    if (op.replaying())
        return op.finish({});
    ImportOpArgs names;
    const qint64 accountPlace = names.place(Account, AccountColumn, account);
    // Each map keeps a pointer into the caller's list, so that list must stay unchanged until
    // finish() has returned.
    QList<std::pair<QCborMap, const StatementEntry *>> out;
    for (const StatementEntry &e : lines) {
        // A line taken meanwhile is AlreadyThere now, and books nothing.
        if (!e.willBook())
            continue;
        // Income and expense categories live under different tables and columns, so the kind is
        // settled before the category's name is given a place.
        const PostingKind &posting = e.income ? PostingKind::income() : PostingKind::expense();
        out.append({QCborMap{
                        {QStringLiteral("line"), e.line.line},
                        {QStringLiteral("date"), e.line.date},
                        {QStringLiteral("money"), e.line.amount.units()},
                        {QStringLiteral("key"), e.key},
                        {QStringLiteral("income"), e.income},
                        {QStringLiteral("amount"), e.amount.units()},
                        {QStringLiteral("category"), names.place(posting.categoryTable, posting.nameColumn, e.category)},
                        {QStringLiteral("member"), names.place(QStringLiteral("SFamily"), QStringLiteral("FName"), e.member)},
                        {QStringLiteral("remark"), e.remark},
                        // The user chose to book it anew rather than link it: not linked at replay either.
                        {QStringLiteral("anew"), e.choice == -2},
                    },
                    &e});
    }
    // A run that books nothing records nothing.
    if (out.isEmpty())
        return;
    op.finish([&] {
        QCborArray all;
        for (auto &[m, e] : out) {
            // For a line that posts nothing new, choice is the index of the posting it links to,
            // so it must lie within candidates here.
            if (!e->postsNew())
                m.insert(QStringLiteral("link"),
                         ImportOpArgs::linkRef(op, e->candidates[e->choice].table, e->candidates[e->choice].id));
            all.append(m);
        }
        // refs() comes after the loop because every place() call there may add a name; taken
        // earlier, the list would lack names the lines point to.
        return QCborMap{{QStringLiteral("layout"), layout},
                        {QStringLiteral("account"), accountPlace},
                        {QStringLiteral("names"), names.refs(dm, op)},
                        {QStringLiteral("lines"), all}};
    });
}

void StatementImportOps::applyRun(sync::ReplayContext &op)
{
    using A = ImportOpArgs;
    const QStringList names = A::resolve(op, op.list("names"));
    StatementImport::Preview preview{op.text("layout"), A::at(names, op.args().value(QStringLiteral("account"))), {}};
    for (const QCborValue &v : op.list("lines")) {
        const QCborMap m = v.toMap();
        // Counterparty, balance and rank are not in the op and keep their defaults; the once-key
        // is taken as recorded, not worked out again.
        StatementEntry e;
        e.line.line = int(A::integer(m, "line"));
        e.line.date = A::text(m, "date");
        e.line.amount = Money::fromUnits(A::integer(m, "money"));
        e.key = A::text(m, "key");
        e.income = A::flag(m, "income");
        e.amount = Money::fromUnits(A::integer(m, "amount"));
        e.category = A::at(names, m.value(QStringLiteral("category")));
        e.member = A::at(names, m.value(QStringLiteral("member")));
        e.remark = A::text(m, "remark");
        e.status = StatementEntry::Book;
        e.candidates = A::linked(op, m, e.line.date);
        // A link that linked() finds goes before "anew" and becomes choice 0. With no link, "anew"
        // gives choice -2 and Ask; with neither, the line stays at Book.
        if (!e.candidates.isEmpty()) {
            e.choice = 0;
            e.status = StatementEntry::Linked;
        } else if (A::flag(m, "anew")) {
            e.choice = -2;
            e.status = StatementEntry::Ask;
        }
        preview.lines.append(e);
    }
    // relink() may change the preview, so it must come before run(), which books the lines as they
    // then stand.
    StatementImport import(op.dm());
    import.relink(preview);
    import.run(preview);
}

} // namespace orvalo
