/*
 * Books import postings one after another through the same engines for income, expense and
 * transfers, which are set up once for the batch. The result has one entry per posting in the same
 * order, and bookByIndex relies on that to spread the entries over the caller's lines.
 */
#include "import/logic/ImportBooking.h"

#include "core/ValidationError.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"

namespace orvalo::ImportBooking {

QList<BookedPosting> book(TfrmDM &dm, const QList<ImportPosting> &postings)
{
    QList<BookedPosting> booked;
    booked.reserve(postings.size());
    Postings income(dm, PostingKind::income());
    Postings expense(dm, PostingKind::expense());
    Transfers transfers(dm);
    for (const ImportPosting &p : postings) {
        try {
            if (p.kind == ImportPosting::Transfer) {
                booked << BookedPosting{QStringLiteral("ChangeT"),
                                        transfers.importRow({p.date, p.account, p.destination, p.amount.toPlain(),
                                                             p.member, p.remark})};
                continue;
            }
            Postings &target = p.kind == ImportPosting::Income ? income : expense;
            booked << BookedPosting{target.kind().table,
                                    target.importRow({p.date, p.category, p.amount.toPlain(), p.account, p.member, p.remark})};
        } catch (const ValidationError &e) {
            // Keeps the refused field but puts the outside file's line before the message. Other
            // exceptions pass through unchanged.
            throw ValidationError(e.field, QStringLiteral("第 %1 行：%2\n没有导入任何数据。").arg(p.line).arg(e.message));
        }
    }
    return booked;
}

QList<BookedPosting> bookByIndex(TfrmDM &dm, const QList<ImportPosting> &postings, qsizetype lines)
{
    const QList<BookedPosting> booked = book(dm, postings);
    QList<BookedPosting> at(lines);
    for (qsizetype b = 0; b < booked.size(); ++b)
        at[postings[b].index] = booked[b];
    // Each index must lie from 0 to lines - 1; if two postings share one, the later entry stays.
    return at;
}

} // namespace orvalo::ImportBooking
