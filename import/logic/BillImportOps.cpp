/*
 * Turns a booked bill import into a sync op and books it again when that op is replayed. Recording
 * reduces the lines that will book to CBOR maps, with names held in a list beside them and refunds
 * pointing at other lines by position. Replay reads the maps back into a preview, then hands it to
 * the same relink and run steps of BillImport that book it. Both directions share the kind table
 * and the map keys, so a key changed on one side must change on the other.
 */
#include "import/logic/BillImportOps.h"

#include "entries/logic/PostingKind.h"
#include "import/logic/BillImport.h"
#include "import/logic/ImportOpArgs.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncOpScope.h"

#include <QCborMap>
#include <stdexcept>

namespace orvalo {

namespace {

using M = BillMovement;

// A line's kind as an op names it: part of the op format, never renamed.
struct KindName
{
    M::Kind kind;
    const char *name;
};
constexpr KindName KindNames[] = {
    {M::Expense, "expense"}, {M::Income, "income"}, {M::Transfer, "transfer"}, {M::Refund, "refund"}, {M::Fee, "fee"},
};

// A kind absent from the table, such as Skip, throws here, so a line that books nothing can't slip
// into an op.
QString nameOf(M::Kind kind)
{
    for (const KindName &k : KindNames)
        if (k.kind == kind)
            return QLatin1String(k.name);
    throw std::logic_error("a bill line that books nothing recorded");
}

// An unknown name is refused rather than mapped to a default, which would book the line as the
// wrong kind of movement.
M::Kind kindOf(const QString &name)
{
    for (const KindName &k : KindNames)
        if (name == QLatin1String(k.name))
            return k.kind;
    throw std::invalid_argument("a bill import op's line of no kind");
}

const QString Account = QStringLiteral("SAccount");
const QString AccountColumn = QStringLiteral("AName");

// The posting another source booked that the line is linked to, if it is.
const SourceMatch::Candidate *linkOf(const BillLine &l)
{
    // The negative choices (-1 none, -2 book anew) give null, as does an index past the
    // candidates. The pointer aims into the line's own list, so it is valid only while that line
    // lives unchanged.
    const bool linked = l.status == BillLine::Linked || l.status == BillLine::Ask;
    return linked && l.choice >= 0 && l.choice < l.candidates.size() ? &l.candidates[l.choice] : nullptr;
}

} // namespace

void BillImportOps::record(TfrmDM &dm, sync::SyncOpScope &op, const QString &source, const QList<BillLine> &lines)
{
    if (!op.active())
        return;
    // Replayed, the op is stored as it came, whatever it booked here.
    if (op.replaying())
        return op.finish({});
    ImportOpArgs names;
    // A refund names its original by the original's place among the lines carried, before or after it.
    QList<int> placeOf(lines.size(), -1);
    // With lines booked, skipped, booked, the places are 0, -1, 1: a refund whose originalLine is
    // 2 is recorded as 1. A refund whose original isn't booked gets -1 and keeps only the
    // original's trade number. This needs its own pass because an original may follow its refund.
    for (int i = 0, n = 0; i < lines.size(); ++i)
        if (lines[i].willBook())
            placeOf[i] = n++;
    QList<QCborMap> out;
    for (int i = 0; i < lines.size(); ++i) {
        const BillLine &l = lines[i];
        if (!l.willBook())
            continue;
        const PostingKind &posting = l.income ? PostingKind::income() : PostingKind::expense();
        QCborMap m{
            {QStringLiteral("line"), l.trade.line},
            {QStringLiteral("date"), l.trade.date},
            {QStringLiteral("no"), l.trade.tradeNo},
            {QStringLiteral("order"), l.trade.merchantNo},
            {QStringLiteral("kind"), nameOf(l.kind)},
            {QStringLiteral("key"), l.key},
            {QStringLiteral("income"), l.income},
            {QStringLiteral("amount"), l.amount.units()},
            {QStringLiteral("account"), names.place(Account, AccountColumn, l.account)},
            {QStringLiteral("member"), names.place(QStringLiteral("SFamily"), QStringLiteral("FName"), l.member)},
            {QStringLiteral("remark"), l.remark},
            {QStringLiteral("original"), l.originalNo},
            {QStringLiteral("originalLine"), l.originalLine >= 0 ? placeOf[l.originalLine] : -1},
            {QStringLiteral("onRow"), l.onRow},
            {QStringLiteral("declared"), l.declared.units()},
            // The user chose to book it anew rather than link it: not linked at replay either.
            {QStringLiteral("anew"), l.choice == -2},
        };
        // A transfer has a second account and no category; other kinds look their category up in
        // the income or expense table.
        if (l.kind == M::Transfer)
            m.insert(QStringLiteral("destination"), names.place(Account, AccountColumn, l.destination));
        else
            m.insert(QStringLiteral("category"), names.place(posting.categoryTable, posting.nameColumn, l.category));
        out.append(m);
    }
    // A run that books nothing records nothing.
    if (out.isEmpty())
        return;
    op.finish([&] {
        QCborArray all;
        for (qsizetype i = 0, n = 0; i < lines.size(); ++i) {
            if (placeOf[i] < 0)
                continue;
            // The maps in out are packed without the skipped lines, so n moves on only for lines
            // that have a place.
            QCborMap m = out[n++];
            if (const SourceMatch::Candidate *link = linkOf(lines[i]))
                m.insert(QStringLiteral("link"), ImportOpArgs::linkRef(op, link->table, link->id));
            all.append(m);
        }
        return QCborMap{{QStringLiteral("source"), source},
                        {QStringLiteral("names"), names.refs(dm, op)},
                        {QStringLiteral("lines"), all}};
    });
}

// Malformed input throws while the preview is being built, before anything is handed to run.
void BillImportOps::applyRun(sync::ReplayContext &op)
{
    const QString source = op.text("source");
    const BillFormat *format = nullptr;
    for (const BillFormat &f : BillFormat::all())
        if (f.source == source && !format)
            format = &f;
    if (!format)
        throw std::invalid_argument("a bill import op of no bill source");
    const QStringList names = ImportOpArgs::resolve(op, op.list("names"));
    BillImport::Preview preview{format, {}, {}};
    const QCborArray given = op.list("lines");
    for (const QCborValue &v : given) {
        const QCborMap m = v.toMap();
        using A = ImportOpArgs;
        BillLine l;
        l.trade.line = int(A::integer(m, "line"));
        l.trade.date = A::text(m, "date");
        l.trade.tradeNo = A::text(m, "no");
        l.trade.merchantNo = A::text(m, "order");
        l.kind = kindOf(A::text(m, "kind"));
        l.status = BillLine::Book;
        l.key = A::text(m, "key");
        l.income = A::flag(m, "income");
        l.amount = Money::fromUnits(A::integer(m, "amount"));
        l.account = A::at(names, m.value(QStringLiteral("account")));
        l.member = A::at(names, m.value(QStringLiteral("member")));
        if (l.kind == M::Transfer)
            l.destination = A::at(names, m.value(QStringLiteral("destination")));
        else
            l.category = A::at(names, m.value(QStringLiteral("category")));
        l.remark = A::text(m, "remark");
        l.originalNo = A::text(m, "original");
        l.originalLine = int(A::integer(m, "originalLine"));
        // Checked against the whole list, not the lines read so far, since the original may come
        // later. With three lines, -1 to 2 pass.
        if (l.originalLine >= given.size() || l.originalLine < -1)
            throw std::invalid_argument("a bill import op's refund of no line of the op");
        l.onRow = A::flag(m, "onRow");
        l.declared = Money::fromUnits(A::integer(m, "declared"));
        l.candidates = A::linked(op, m, l.trade.date);
        if (!l.candidates.isEmpty()) {
            l.choice = 0;
            l.status = BillLine::Linked;
        } else if (A::flag(m, "anew")) {
            // Ask with -2 makes willBook and postsNew hold (for a nonzero amount) without a
            // candidate. Lines with neither link nor flag stay Book with choice -1.
            l.choice = -2;
            l.status = BillLine::Ask;
        }
        preview.lines.append(l);
    }
    // Relinking must precede run, which books by the status and choice each line then has.
    BillImport import(op.dm());
    import.relink(preview);
    import.run(preview);
}

} // namespace orvalo
