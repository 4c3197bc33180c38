/*
 * Checks every book in the database against its own log and records, and on request rebuilds what
 * follows from the rows. problem only reads, and stops at the first book that LedgerCheck faults.
 * repair works through the books in one transaction: missing log rows come first, because account
 * balances are then set from the sums of the log. It does not check its own result and leaves
 * running aggregates alone, so problem has to run after it to tell what still disagrees.
 */
#include "core/BackupRestoreLedger.h"

#include "core/Database.h"
#include "core/LedgerCheck.h"

namespace orvalo::BackupRestoreLedger {

namespace {

// The names are read into a list first, so this SELECT is finished before repair starts writing.
QStringList books(Database &db)
{
    QStringList names;
    Statement st = db.prepare(QStringLiteral("SELECT BName FROM SBook ORDER BY ID"));
    while (st.next())
        names << st.text(0);
    return names;
}

// The first of a book's disagreements, in the words of the check.
QString firstDisagreement(const QString &book, const LedgerCheck &c)
{
    const QString in = QStringLiteral("book %1: ").arg(book);
    if (!c.drifts.isEmpty())
        return in + QStringLiteral("account %1 holds %2 but its log adds up to %3")
                        .arg(c.drifts[0].account, c.drifts[0].balance.toPlain(), c.drifts[0].logged.toPlain());
    if (!c.recordDrifts.isEmpty())
        return in + QStringLiteral("%1 row %2 keeps %3 but its records add up to %4")
                        .arg(c.recordDrifts[0].table)
                        .arg(c.recordDrifts[0].id)
                        .arg(c.recordDrifts[0].stored.toPlain(), c.recordDrifts[0].recorded.toPlain());
    if (!c.unlogged.isEmpty())
        return in + QStringLiteral("%1 row %2 has no log row").arg(c.unlogged[0].table).arg(c.unlogged[0].id);
    if (!c.aggregateDrifts.isEmpty())
        return in + QStringLiteral("the running aggregate %1 differs from the postings").arg(c.aggregateDrifts[0].table);
    return QString();
}

qsizetype disagreements(const LedgerCheck &c)
{
    return c.drifts.size() + c.recordDrifts.size() + c.unlogged.size() + c.aggregateDrifts.size();
}

// A posting whose log rows can be written again from its own columns: what it moved, on which account,
// in or out (a transfer moves out of one account and into another).
struct LogSource
{
    // These are pasted into SQL as they stand, so type is either a column name or a literal with
    // its own quotes. A null outOf or into means the posting has no such side; kind serves only
    // the messages.
    const char *table, *kind, *date, *type, *amount, *outOf, *into;
};
const LogSource LogSources[] = {
    {"InTable", "收入", "IDate", "IName", "IMoney", nullptr, "AName"},
    {"OutTable", "支出", "ODate", "OName", "OMoney", "AName", nullptr},
    {"ChangeT", "转账", "CDate", "'转账'", "CMoney", "OldN", "NewN"},
    {"BorrowR", "还债记录", "RDate", "'还债'", "RMoney", "AName", nullptr},
    {"DebtR", "收债记录", "RDate", "'收债'", "RMoney", nullptr, "AName"},
};

// Null for a table not listed: repair then skips the posting, and it stays unlogged.
const LogSource *logSource(const QString &table)
{
    for (const LogSource &s : LogSources)
        if (table == QLatin1String(s.table))
            return &s;
    return nullptr;
}

void writeLogRows(Database &db, const QString &book, const LedgerCheck::UnloggedPosting &posting, const LogSource &s)
{
    // One row for each side the posting has, out before in. A transfer of 50 gives OldN a row with
    // theOut 50 and NewN one with theIn 50; an InTable posting gives a single row. AMoney starts
    // at 0 and is filled in at the end of repair.
    for (const bool in : {false, true}) {
        const char *account = in ? s.into : s.outOf;
        if (!account)
            continue;
        db.run(QStringLiteral("INSERT INTO UList (theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, BName, "
                              "theT, theID, theE) SELECT %1, %2, Remark, %3, %4, %5, 0, FName, BName, '%6', ID, '新增' "
                              "FROM %6 WHERE ID = ? AND BName = ?")
                   .arg(QLatin1String(s.date), QString::fromUtf8(s.type), in ? QLatin1String(s.amount) : QLatin1String("0"),
                        in ? QLatin1String("0") : QLatin1String(s.amount), QLatin1String(account), QLatin1String(s.table)),
               posting.id, book);
    }
}

// The %1 stays in the returned text for the caller to fill with the row's ID.
QString recordWord(const QString &table)
{
    if (table == QLatin1String("Borrow"))
        return QStringLiteral("债务 第 %1 笔的已还金额");
    if (table == QLatin1String("Debt"))
        return QStringLiteral("债权 第 %1 笔的已收金额");
    return QStringLiteral("投资 第 %1 笔的收益金额");
}

} // namespace

QString problem(Database &db)
{
    const QString quick = db.scalarText(QStringLiteral("PRAGMA quick_check"));
    if (quick != QLatin1String("ok"))
        return QStringLiteral("quick_check failed");
    for (const QString &book : books(db)) {
        const LedgerCheck c = LedgerCheck::run(db, book);
        if (c.ok())
            continue;
        // Counts this book alone, as later books are not looked at: three disagreements read as
        // the first "(and 2 more)".
        const qsizetype more = disagreements(c) - 1;
        return firstDisagreement(book, c) + (more > 0 ? QStringLiteral(" (and %1 more)").arg(more) : QString());
    }
    return QString();
}

QStringList repair(Database &db)
{
    QStringList changes;
    Transaction tx(db);
    for (const QString &book : books(db)) {
        const QString in = QStringLiteral("账簿 %1：").arg(book);
        // Marks where the rewritten rows begin: with a highest ID of 40, those from 41 on are new,
        // and only they get their AMoney set below. An empty log gives 1.
        const qint64 firstNew = db.scalarInt(QStringLiteral("SELECT coalesce(max(ID), 0) + 1 FROM UList")).value_or(1);
        for (const LedgerCheck::UnloggedPosting &p : LedgerCheck::run(db, book).unlogged)
            if (const LogSource *s = logSource(p.table)) {
                writeLogRows(db, book, p, *s);
                changes << in + QStringLiteral("%1 第 %2 笔补写了资金流水").arg(QString::fromUtf8(s->kind)).arg(p.id);
            }
        // Checked again because the new log rows change the sums. An account holding 100 whose log
        // adds up to 150 for want of an outlay of 50 drifts before that row is written and agrees
        // after it, so its balance must not be touched.
        const LedgerCheck c = LedgerCheck::run(db, book);
        for (const LedgerCheck::RecordDrift &d : c.recordDrifts) {
            db.run(QStringLiteral("UPDATE %1 SET RMoney = ? WHERE ID = ? AND BName = ?").arg(d.table), d.recorded, d.id, book);
            changes << in + recordWord(d.table).arg(d.id) + QStringLiteral("由 %1 改为 %2（按其记录之和）")
                                                                 .arg(d.stored.toPlain(), d.recorded.toPlain());
        }
        for (const LedgerCheck::Drift &d : c.drifts) {
            // The log wins over the stored balance, never the other way round.
            db.run(QStringLiteral("UPDATE SAccount SET AMoney = ? WHERE AName = ? AND BName = ?"), d.logged, d.account, book);
            changes << in + QStringLiteral("账户 %1 的余额由 %2 改为 %3（按资金流水之和）")
                                .arg(d.account, d.balance.toPlain(), d.logged.toPlain());
        }
        // The log rows written again show the balance their account has now.
        db.run(QStringLiteral("UPDATE UList SET AMoney = coalesce((SELECT a.AMoney FROM SAccount a WHERE a.BName = UList.BName "
                              "AND a.AName = UList.AName), 0) WHERE ID >= ? AND BName = ?"),
               firstNew, book);
    }
    tx.commit();
    return changes;
}

} // namespace orvalo::BackupRestoreLedger
