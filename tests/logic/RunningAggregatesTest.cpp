/*
 * Compares the totals the database keeps per month and per day with totals computed directly from
 * the entry tables. The fixture changes two books at random through the program's own classes,
 * then holds each Statistics answer against PlainReports and lets LedgerCheck compare the kept
 * rows. The later tests cover how those rows come about and are checked: upgrading older files,
 * restoring an old backup, altering rows by hand and running the check from the command line. The
 * fixture's helpers share one random generator and act on the book named by CurrentBook, so the
 * order of calls shapes the data.
 */
#include "core/BackupRestore.h"
#include "core/Books.h"
#include "core/LedgerCheck.h"
#include "core/Schema.h"
#include "entries/logic/Postings.h"
#include "import/logic/ImportKind.h"
#include "import/logic/SheetImport.h"
#include "import/logic/WorkbookSheet.h"
#include "masterdata/logic/Accounts.h"
#include "masterdata/logic/FamilyMembers.h"
#include "masterdata/logic/NameList.h"
#include "masterdata/logic/NameListEditor.h"
#include "reports/logic/Statistics.h"
#include "tests/support/CliRun.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <gtest/gtest.h>
#include <random>

using namespace orvalo;
using test::TestFolder;

namespace {

// The side's entry table and columns, as the plain queries below spell them.
struct Side
{
    // side, kind, list and import name the same side for four different interfaces, so a row of
    // the table below must agree in all four.
    EntrySide side;
    const char *table, *date, *name, *money;
    const PostingKind &kind;
    NameList::Id list;
    ImportKind::Id import;
};

// The order matters: renameOne() indexes this with 0 and 1, and compareReports() takes entry 0 as
// income and entry 1 as expense.
const Side Sides[] = {
    {EntrySide::Income, "InTable", "IDate", "IName", "IMoney", PostingKind::income(), NameList::Income, ImportKind::Income},
    {EntrySide::Expense, "OutTable", "ODate", "OName", "OMoney", PostingKind::expense(), NameList::Expense, ImportKind::Expense},
};

// Writes rows as group, count and amount joined by '|', the form PlainReports::groups() gives, so
// one string comparison covers the rows, their figures and their order.
QString rowsText(const QList<GroupRow> &rows)
{
    QStringList out;
    for (const GroupRow &r : rows)
        out << QStringLiteral("%1 %2 %3").arg(r.group).arg(r.count).arg(r.amount.toPlain());
    return out.join(QLatin1Char('|'));
}

// The reports computed the plain way: GROUP BY over the entry table, every value bound.
class PlainReports
{
public:
    // Keeps a copy of the book's name, so an object made before the open book changes goes on
    // answering for the old one; compareReports() makes a new one per call.
    PlainReports(Database &db, const QString &book) : m_db(db), m_book(book) {}

    // Builds the condition and overwrites values with its arguments in the order of the question
    // marks: the book, the two dates, then category, account and member. Callers bind them from 1
    // and may append further arguments only after this call.
    QString where(const Side &s, const ReportFilter &f, QStringList &values) const
    {
        QString sql = QStringLiteral(" WHERE BName = ?");
        values = {m_book};
        // One date is enough to add the range. With the other left empty, BETWEEN '2020-01-05' AND
        // '' matches no row, and neither does a range whose ends are reversed, so the reports are
        // expected to be empty there too.
        if (!f.from.isEmpty() || !f.to.isEmpty()) {
            sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(QLatin1String(s.date));
            values << f.from << f.to;
        }
        // An empty category means no condition, whereas account and member are optionals: an empty
        // name that is set would still be compared.
        const std::pair<QString, std::optional<QString>> conditions[] = {
            {QLatin1String(s.name), f.category.isEmpty() ? std::nullopt : std::optional(f.category)},
            {QStringLiteral("AName"), f.account},
            {QStringLiteral("FName"), f.member}};
        for (const auto &[column, value] : conditions)
            if (value) {
                sql += QStringLiteral(" AND %1 = ?").arg(column);
                values << *value;
            }
        return sql;
    }

    // Turns an item number into the SQL to group by: 0 category, 1 account, 2 member, 3 day, 4
    // month, 5 year. The numbers must follow the order of Statistics::groupItems() and
    // analysisItems(), which are indexed with the same value. A month is the first seven
    // characters of the date, so 2020-02-29 falls in 2020-02. The number is not range-checked.
    QString expression(const Side &s, int item) const
    {
        const QString date = QLatin1String(s.date);
        const QString all[] = {QLatin1String(s.name), QStringLiteral("AName"), QStringLiteral("FName"), date,
                               QStringLiteral("substr(%1, 1, 7)").arg(date), QStringLiteral("substr(%1, 1, 4)").arg(date)};
        return all[item];
    }

    // order is a template in which AMOUNT and GROUP stand for the money column and the grouping
    // expression. For income by account, 'sum(AMOUNT) DESC, GROUP' becomes 'sum(IMoney) DESC,
    // AName COLLATE PINYIN'. Names (items 0 to 2) are sorted by that collation, dates as plain
    // text. The group after an amount or count settles ties, without which equal rows could come
    // out in either order.
    QString groups(const Side &s, int item, const QString &order, const ReportFilter &f) const
    {
        QStringList values;
        const QString expr = expression(s, item);
        const QString sql = QStringLiteral("SELECT %1, count(*), sum(%2) FROM %3").arg(expr, QLatin1String(s.money), QLatin1String(s.table))
                            + where(s, f, values) + QStringLiteral(" GROUP BY %1 ORDER BY ").arg(expr)
                            + QString(order).replace(QStringLiteral("AMOUNT"), QLatin1String(s.money))
                                  .replace(QStringLiteral("GROUP"), item < 3 ? expr + QStringLiteral(" COLLATE PINYIN") : expr);
        Statement st = m_db.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
        QStringList out;
        while (st.next())
            out << QStringLiteral("%1 %2 %3").arg(st.text(0)).arg(st.integer(1)).arg(st.money(2).toPlain());
        return out.join(QLatin1Char('|'));
    }

    QString totals(const Side &s, const ReportFilter &f) const
    {
        QStringList values;
        Statement st = m_db.prepare(QStringLiteral("SELECT count(*), sum(%1) FROM %2").arg(QLatin1String(s.money), QLatin1String(s.table))
                                    + where(s, f, values));
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
        // An aggregate query without GROUP BY gives one row even when nothing matches, so the
        // result of next() needs no test. sum() over no rows is NULL, written as none, which must
        // match a report total without an amount.
        st.next();
        return QString::number(st.integer(0)) + QLatin1Char(' ') + (st.isNull(1) ? QStringLiteral("none") : st.money(1).toPlain());
    }

    // One period's count and sum (a month "yyyy-mm" or a year "yyyy").
    std::pair<qint64, Money> period(const Side &s, const QString &key, const ReportFilter &f) const
    {
        // The filter's dates are dropped because a period row counts its whole month or year, even
        // when the report's range begins or ends inside it. Category, account and member still
        // apply.
        ReportFilter undated = f;
        undated.from.clear();
        undated.to.clear();
        QStringList values;
        // The key's length picks the part of the date to compare: 7 characters for 2020-02, 4 for
        // 2020. coalesce turns the NULL sum of an empty period into 0, the amount a period row is
        // expected to show there.
        QString sql = QStringLiteral("SELECT count(*), coalesce(sum(%1), 0) FROM %2").arg(QLatin1String(s.money), QLatin1String(s.table))
                      + where(s, undated, values) + QStringLiteral(" AND substr(%1, 1, %2) = ?").arg(QLatin1String(s.date)).arg(key.size());
        // where() has just reset values, so the key can be added only now; it belongs to the last
        // question mark.
        values << key;
        Statement st = m_db.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
        st.next();
        return {st.integer(0), st.money(1)};
    }

    // The cross-tab as "month group sum" rows, zero cells left out.
    QString crossTab(const Side &s, const QString &column) const
    {
        // GROUP BY 1, 2 and ORDER BY 1, 2 refer to the selected columns, the month and the group.
        // HAVING drops zero sums because the report's grid has a cell for each pair of month and
        // group, and crossTabText() skips those that are zero.
        Statement st = m_db.prepare(QStringLiteral("SELECT substr(%1, 1, 7), %2, sum(%3) FROM %4 WHERE BName = ? GROUP BY 1, 2 "
                                                   "HAVING sum(%3) <> 0 ORDER BY 1, 2 COLLATE PINYIN")
                                        .arg(QLatin1String(s.date), column, QLatin1String(s.money), QLatin1String(s.table)));
        st.bind(1, m_book);
        QStringList out;
        while (st.next())
            out << QStringLiteral("%1 %2 %3").arg(st.text(0), st.text(1), st.money(2).toPlain());
        return out.join(QLatin1Char('|'));
    }

private:
    Database &m_db;
    QString m_book;
};

// Walks the grid month by month and group by group, so the text matches PlainReports::crossTab()
// only if the report lists its months in ascending order and its groups in pinyin order.
QString crossTabText(const CrossTab &t)
{
    QStringList out;
    for (int m = 0; m < t.months.size(); ++m)
        for (int g = 0; g < t.groups.size(); ++g)
            if (!t.cells[m][g].isZero())
                out << QStringLiteral("%1 %2 %3").arg(t.months[m], t.groups[g], t.cells[m][g].toPlain());
    return out.join(QLatin1Char('|'));
}

// Random postings, changes, renames and an import in two books; after every batch each report of
// the open book equals the plain queries' answer and the check finds the aggregates sound.
class RunningAggregatesTest : public ::testing::Test
{
protected:
    RunningAggregatesTest()
    {
        folder.addBook(QStringLiteral("家"));
        folder.addBook(QStringLiteral("别家"));
        folder.values().CurrentBook = QStringLiteral("家");
    }

    // Reads the name afresh at each call, so switching or renaming the open book takes effect in
    // the helpers at once.
    QString book() { return folder.values().CurrentBook; }

    template<class Pool>
    QString pick(const Pool &pool)
    {
        // The pool must not be empty: the range would be 0 to -1, which the distribution does not
        // allow. Callers append a name or test for emptiness first.
        return pool[std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(random)];
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // Names in use in the open book's list (categories of a side, accounts or members).
    QStringList names(const QString &sql)
    {
        QStringList out;
        Statement st = folder.db().prepare(sql);
        // The sql must have one parameter, which gets the open book's name. The test also passes a
        // query with BName <> ? to find the other book.
        st.bind(1, book());
        while (st.next())
            out << st.text(0);
        return out;
    }

    // Offsets 0 to 159 give 2019-11-15 to 2020-04-22.
    QString day()
    {
        // Mid-November 2019 to April 2020: month and year boundaries, a leap day, several postings a day.
        return QDate(2019, 11, 15).addDays(below(160)).toString(Qt::ISODate);
    }

    // Each name is drawn from those in use plus one from a small set of made-up ones, so the pools
    // are not empty even in a new book and postings often share a name. If the book already has
    // the added name, that name just becomes likelier.
    PostingInput input(const Side &s)
    {
        QStringList categories = names(QStringLiteral("SELECT %1 FROM %2 WHERE BName = ?").arg(s.list == NameList::Income ? "IName" : "OName",
                                                                                              s.list == NameList::Income ? "InD" : "OutD"));
        categories << QStringLiteral("类%1").arg(below(3));
        QStringList accounts = names(QStringLiteral("SELECT AName FROM SAccount WHERE BName = ?"));
        accounts << QStringLiteral("户%1").arg(below(3));
        QStringList members = names(QStringLiteral("SELECT FName FROM SFamily WHERE BName = ?"));
        members << QStringLiteral("员%1").arg(below(2));
        // Amounts run from 1.00 to 500.99. The elements of a braced list are evaluated from left
        // to right, so the draws are made in a set order.
        return {day(), pick(categories), QString::number(1 + below(50000) / 100.0, 'f', 2), pick(accounts), pick(members), QString()};
    }

    // Gives 0 when the open book has no posting on this side; batch() then skips the operation.
    // SQLite's own random() picks the row, which the seed of the fixture's generator does not
    // govern.
    qint64 anyPosting(const Side &s)
    {
        const auto id = folder.db().scalarInt(QStringLiteral("SELECT ID FROM %1 WHERE BName = ? ORDER BY random() LIMIT 1")
                                                  .arg(QLatin1String(s.table)),
                                              book());
        return id.value_or(0);
    }

    // what is 0 for an income category, 1 for an expense category, 2 for an account and 3 for a
    // member. After a rename the kept totals and the postings must still carry the same names,
    // which compareReports() tests.
    void renameOne(int what)
    {
        Database &db = folder.db();
        // The counter makes the new name unique over both books, so a rename does not run into a
        // name already in use.
        const QString fresh = QStringLiteral("新%1").arg(++renames);
        if (what < 2) {
            const NameList &list = NameList::get(Sides[what].list);
            const auto id = db.scalarInt(QStringLiteral("SELECT ID FROM %1 WHERE BName = ? ORDER BY random() LIMIT 1").arg(list.table), book());
            if (id)
                NameListEditor(folder.dm(), list).modify(*id, fresh, QString());
        } else if (what == 2) {
            // Type and member are read first and handed back unchanged, so that the account's name
            // is what changes; the last two fields are passed blank.
            Statement st = db.prepare(QStringLiteral("SELECT ID, theType, FName FROM SAccount WHERE BName = ? ORDER BY random() LIMIT 1"));
            st.bind(1, book());
            if (st.next())
                Accounts(folder.dm()).modify(st.integer(0), {st.text(1), st.text(2), fresh, QString(), QString()});
        } else {
            const auto id = db.scalarInt(QStringLiteral("SELECT ID FROM SFamily WHERE BName = ? ORDER BY random() LIMIT 1"), book());
            if (id)
                FamilyMembers(folder.dm()).modify(*id, {fresh, QString(), QString(), QString()});
        }
    }

    void importSome(const Side &s)
    {
        const ImportKind &kind = ImportKind::get(s.import);
        WorkbookSheet sheet;
        sheet.headings = QStringList(kind.headings.begin(), kind.headings.end());
        // Row numbers start at 2, as in a sheet whose first row is the headings. The names are
        // drawn before run() stores anything, so one new name can occur in several rows of the
        // same sheet.
        for (int r = 0; r < 15; ++r) {
            const PostingInput in = input(s);
            sheet.rows << SheetRow{r + 2, {in.date, in.category, in.amount, in.account, in.member, QStringLiteral("导入")}};
        }
        // A count of 15 means no row was rejected or left out.
        EXPECT_EQ(SheetImport(folder.dm(), kind).run(sheet).count, 15);
    }

    // Of 100 rolls, 55 add a posting, 20 replace one with new values, 15 remove one and 10 rename
    // something, so the book grows on the whole. A replacement can move a posting to another day,
    // category, account and member at once. renameOne() gets its own draw, independent of the side
    // chosen here.
    void batch(int operations)
    {
        for (int i = 0; i < operations; ++i) {
            const Side &s = Sides[below(2)];
            Postings postings(folder.dm(), s.kind);
            const int roll = below(100);
            if (roll < 55) {
                postings.save(input(s));
            } else if (roll < 75) {
                if (const qint64 id = anyPosting(s))
                    postings.modify(id, input(s));
            } else if (roll < 90) {
                if (const qint64 id = anyPosting(s))
                    postings.remove(id);
            } else {
                renameOne(below(4));
            }
        }
    }

    // Mostly a day with postings, so a range's first and last days hold some.
    QString postedDay()
    {
        // ?1 appears twice but is bound once. UNION ALL keeps repeated days, so a day with more
        // postings is drawn more often.
        const auto posted = folder.db().scalarText(QStringLiteral("SELECT d FROM (SELECT IDate AS d FROM InTable WHERE BName = ?1 UNION ALL "
                                                                  "SELECT ODate FROM OutTable WHERE BName = ?1) ORDER BY random() LIMIT 1"),
                                                   book());
        // Three draws in four take the posted day; an empty book falls back to a random one.
        return below(4) && !posted.isEmpty() ? posted : day();
    }

    // Chooses one of six date shapes, then adds an account, a member and a category, each with a
    // chance of one in three. The shapes differ in how they cut the calendar: whole months, part
    // of one month, or ranges with a part month at an end.
    ReportFilter anyFilter(const QString &category)
    {
        ReportFilter f;
        switch (below(6)) {
        case 0: break; // the whole book
        case 1: f.from = postedDay(); f.to = postedDay(); break; // any two days, in either order
        case 2: { // whole months
            const QDate first = QDate::fromString(day(), Qt::ISODate);
            f.from = QDate(first.year(), first.month(), 1).toString(Qt::ISODate);
            // With 2020-02-10 and a draw of 1 the range is 2020-02-01 to 2020-03-31: two months on
            // from the first, less one day. The length is one to five months.
            f.to = QDate(first.year(), first.month(), 1).addMonths(1 + below(5)).addDays(-1).toString(Qt::ISODate);
            break;
        }
        case 3: { // within one month
            const QDate d = QDate::fromString(postedDay(), Qt::ISODate);
            f.from = d.toString(Qt::ISODate);
            // From 2020-02-27 there are 29 - 27 + 1 = 3 possible ends, the 27th to the 29th, so
            // the range stays within the month.
            f.to = d.addDays(below(d.daysInMonth() - d.day() + 1)).toString(Qt::ISODate);
            break;
        }
        case 4: f.from = postedDay(); break; // one date only reads the plain way
        default: { // a range starting on a first day
            const QDate d = QDate::fromString(postedDay(), Qt::ISODate);
            f.from = QDate(d.year(), d.month(), 1).toString(Qt::ISODate);
            // The end is up to 13 months on and can fall inside a month. addMonths() clips the
            // day, so 2020-01-31 plus one month is 2020-02-29.
            f.to = d.addMonths(below(14)).toString(Qt::ISODate);
        }
        }
        const QStringList accounts = names(QStringLiteral("SELECT AName FROM SAccount WHERE BName = ?"));
        const QStringList members = names(QStringLiteral("SELECT FName FROM SFamily WHERE BName = ?"));
        if (below(3) == 0 && !accounts.isEmpty())
            f.account = pick(accounts);
        if (below(3) == 0 && !members.isEmpty())
            f.member = pick(members);
        if (below(3) == 0 && !category.isEmpty())
            f.category = category;
        return f;
    }

    // Every report of the open book against the plain queries, under several random conditions.
    void compareReports()
    {
        const PlainReports plain(folder.db(), book());
        Statistics stats(folder.dm());
        // Index for index these must match Statistics::sortItems(): amount, count and name, each
        // descending before ascending.
        static const char *const orders[] = {"sum(AMOUNT) DESC, GROUP", "sum(AMOUNT), GROUP", "count(*) DESC, GROUP",
                                             "count(*), GROUP",         "GROUP DESC",         "GROUP"};
        for (const Side &s : Sides) {
            SCOPED_TRACE(s.table);
            // Categories come from the postings themselves, so a category filter names one that
            // has rows on this side.
            const QStringList categories = names(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE BName = ?").arg(s.name, s.table));
            for (int round = 0; round < 10; ++round) {
                const ReportFilter f = anyFilter(categories.isEmpty() ? QString() : pick(categories));
                SCOPED_TRACE(QStringLiteral("%1..%2 %3/%4/%5").arg(f.from, f.to, f.category, f.account.value_or("-"), f.member.value_or("-")).toStdString());
                for (int item = 0; item < 6; ++item) {
                    const int sort = below(6);
                    EXPECT_EQ(rowsText(stats.groups(s.side, Statistics::groupItems()[item], Statistics::sortItems()[sort], f)).toStdString(),
                              plain.groups(s, item, QLatin1String(orders[sort]), f).toStdString())
                        << "group " << item << " sort " << sort;
                    // The analysis takes no sort order and is expected sorted by group.
                    EXPECT_EQ(rowsText(stats.analysis(s.side, Statistics::analysisItems(s.side)[item], f)).toStdString(),
                              plain.groups(s, item, QStringLiteral("GROUP"), f).toStdString())
                        << "analysis " << item;
                }
                // A total over no rows has a count of 0 and no amount, which both sides write as 0
                // none.
                const GroupTotals t = stats.totals(s.side, f);
                EXPECT_EQ((QString::number(t.count) + QLatin1Char(' ') + (t.amount ? t.amount->toPlain() : QStringLiteral("none"))).toStdString(),
                          plain.totals(s, f).toStdString());
            }
            const char *const bys[][2] = {{"category", s.name}, {"account", "AName"}, {"member", "FName"}};
            for (const auto &[by, column] : bys)
                EXPECT_EQ(crossTabText(stats.crossTab(s.side, QLatin1String(by))).toStdString(),
                          plain.crossTab(s, QLatin1String(column)).toStdString())
                    << by;
        }
        // The period reports sum both sides per month or year.
        for (int round = 0; round < 4; ++round) {
            // The ends are put in order before the call; reversed ranges are tried through the
            // filters above.
            QDate from = QDate::fromString(day(), Qt::ISODate), to = QDate::fromString(day(), Qt::ISODate);
            if (from > to)
                std::swap(from, to);
            // The filter may carry dates of its own, which plain.period() ignores; periods() is
            // therefore expected to go by from and to alone.
            ReportFilter f = anyFilter(QString());
            f.category.clear();
            for (const bool yearly : {false, true}) {
                for (const PeriodRow &r : stats.periods(yearly, from, to, f)) {
                    // A range that starts on 2019-12-20 still expects all of December, as a
                    // returned period is compared with its whole month or year.
                    const auto in = plain.period(Sides[0], r.period, f), out = plain.period(Sides[1], r.period, f);
                    EXPECT_EQ(QStringLiteral("%1 %2 %3 %4").arg(r.incomeCount).arg(r.income.toPlain()).arg(r.expenseCount).arg(r.expense.toPlain()),
                              QStringLiteral("%1 %2 %3 %4").arg(in.first).arg(in.second.toPlain()).arg(out.first).arg(out.second.toPlain()))
                        << r.period.toStdString() << (f.account.value_or("-") + "/" + f.member.value_or("-")).toStdString();
                }
            }
        }
        // The check looks at the kept rows themselves, so a wrong row that none of the random
        // reports happened to read is found as well.
        const LedgerCheck check = LedgerCheck::run(folder.db(), book());
        EXPECT_TRUE(check.aggregateDrifts.isEmpty()) << check.aggregateDrifts.size() << " drifts, first "
                                                     << (check.aggregateDrifts.isEmpty() ? "" : check.aggregateDrifts.first().key.toStdString());
    }

    TestFolder folder;
    // Shared by the helpers, so an added draw changes the sequence for those that follow.
    std::mt19937 random{20261215};
    int renames = 0;
};

TEST_F(RunningAggregatesTest, EveryReportEqualsPlainGroupingAfterRandomChanges)
{
    // The open book alternates, 家 in even rounds and 别家 in odd ones under their first names. Round
    // 4 renames 别家 to 账簿4 while 家 is open, round 6 renames the open 家 to 账簿6, and round 7 ends in
    // 账簿4, which leaves 账簿6 to be deleted.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Both books change in turn; the reports are read in the one that changed.
        if (round > 0)
            folder.values().CurrentBook = names(QStringLiteral("SELECT BName FROM SBook WHERE BName <> ?")).value(0);
        batch(60);
        if (round == 3)
            importSome(Sides[0]);
        if (round == 5)
            importSome(Sides[1]);
        if (round == 4 || round == 6) { // the other book is renamed, then the open one
            const QString other = names(QStringLiteral("SELECT BName FROM SBook WHERE BName <> ?")).value(0);
            const QString renamed = QStringLiteral("账簿%1").arg(round);
            if (round == 4) {
                Books(folder.dm()).rename(other, renamed);
            } else {
                Books(folder.dm()).rename(book(), renamed);
                // names() and compareReports() look the book up by this value, so it has to hold
                // the new name before the comparison.
                folder.values().CurrentBook = renamed;
            }
        }
        compareReports();
        // A wrong total carries over into later rounds and would repeat the failure there.
        if (HasFailure())
            return;
    }
    // A deleted book leaves no aggregate rows behind, and the open book's stay sound.
    const QString other = names(QStringLiteral("SELECT BName FROM SBook WHERE BName <> ?")).value(0);
    // With an empty name the counts below would be 0 whatever deleteBook() did.
    ASSERT_FALSE(other.isEmpty());
    Books(folder.dm()).deleteBook(other);
    for (const Schema::Aggregate &a : Schema::aggregates())
        EXPECT_EQ(folder.db().scalarInt(QStringLiteral("SELECT count(*) FROM %1 WHERE theBook = ?").arg(QLatin1String(a.table)), other), 0)
            << a.table;
    EXPECT_TRUE(LedgerCheck::run(folder.db(), book()).ok());
}

// A version 4 file as the previous release left it: made as the first release made it and brought
// up by the steps to version 4, so no aggregates, no triggers keeping them and nothing later.
void makeVersion4(Database &db, const QString &path)
{
    // db stays open at version 4 so that the caller can add rows in the old shape; callers let it
    // go out of scope before the file is opened again.
    test::createVersion1Database(path);
    db.open(path, test::dbPassword());
    Schema::upgrade(db, 4);
}

// The aggregates of the book as text, each table's rows in key order.
QString aggregatesText(Database &db)
{
    // A row reads as book, entry table, keys, count and sum, for example '家 InTable 2024-02 爸 1
    // 7', with sums in the stored unit of 10000 to the yuan. There is no condition on the book, so
    // the rows of all books in the file appear.
    QStringList out;
    for (const Schema::Aggregate &a : Schema::aggregates()) {
        QStringList keys{QStringLiteral("theBook"), QStringLiteral("theTable")};
        for (const char *key : a.keys)
            keys << QLatin1String(key);
        // The ORDER BY sits in the inner query so that group_concat receives the rows in key
        // order.
        out << QLatin1String(a.table) + QLatin1Char(':')
                   + db.scalarText(QStringLiteral("SELECT group_concat(r, '|') FROM (SELECT %1 || ' ' || theCount || ' ' || theSum AS r FROM %2 "
                                                  "ORDER BY %3)")
                                       .arg(keys.join(QStringLiteral(" || ' ' || ")), QLatin1String(a.table), keys.join(QStringLiteral(", "))));
    }
    return out.join(QLatin1Char('\n'));
}

// Every table, index and trigger of the book, as SQL.
std::string schemaText(Database &db)
{
    // Sorting by type and name makes the order of creation irrelevant, but the SQL must agree to
    // the letter. Indexes that SQLite makes by itself have no sql, and group_concat skips them.
    return db.scalarText("SELECT group_concat(sql, '\n') FROM (SELECT sql FROM sqlite_master ORDER BY type, name)").toStdString();
}

TEST(RunningAggregates, AVersion4BookGainsThemBuiltFromItsRowsAndKeptFromThenOn)
{
    TestFolder folder(false);
    // The old file has to be in place before folder.db() is first called, since that call opens
    // and upgrades it.
    QDir().mkpath(folder.path("Data"));
    const QString path = folder.folder().databasePath();
    {
        Database v4;
        makeVersion4(v4, path);
        EXPECT_EQ(Schema::shapeProblem(v4), QString()); // an older file is a usable backup
        // The first two rows share month, category and account but not day or member. Hence
        // UMonthAccount and UMonthName expect one row of 2 and 15000, while the four tables keyed
        // by day or member expect 10000 and 5000 apart.
        v4.run("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName) VALUES "
               "('家', '2024-01-31', '工资', 10000, '卡', '爸'), ('家', '2024-01-05', '工资', 5000, '卡', '妈'), "
               "('家', '2024-02-01', '奖金', 7, '钱包', '爸'), ('别家', '2024-01-31', '工资', 1, '卡', '爸')");
        v4.run("INSERT INTO OutTable (BName, ODate, OName, OMoney, AName, FName) VALUES ('家', '2023-12-31', '餐饮', 300, '卡', '妈')");
        // Their log rows, as every posting has.
        v4.run("INSERT INTO UList (BName, theDate, theType, theIn, AName, theT, theID) "
               "SELECT BName, IDate, IName, IMoney, AName, 'InTable', ID FROM InTable");
        v4.run("INSERT INTO UList (BName, theDate, theType, theOut, AName, theT, theID) "
               "SELECT BName, ODate, OName, OMoney, AName, 'OutTable', ID FROM OutTable");
    }
    Database &db = folder.db(); // opening upgrades
    EXPECT_EQ(db.userVersion(), Schema::Version);
    EXPECT_EQ(aggregatesText(db).toStdString(),
              "UMonthMember:别家 InTable 2024-01 爸 1 1|家 InTable 2024-01 妈 1 5000|家 InTable 2024-01 爸 1 10000|"
              "家 InTable 2024-02 爸 1 7|家 OutTable 2023-12 妈 1 300\n"
              "UMonthAccount:别家 InTable 2024-01 卡 1 1|家 InTable 2024-01 卡 2 15000|家 InTable 2024-02 钱包 1 7|"
              "家 OutTable 2023-12 卡 1 300\n"
              "UDay:别家 InTable 2024-01-31 1 1|家 InTable 2024-01-05 1 5000|家 InTable 2024-01-31 1 10000|"
              "家 InTable 2024-02-01 1 7|家 OutTable 2023-12-31 1 300\n"
              "UMonthName:别家 InTable 2024-01 工资 1 1|家 InTable 2024-01 工资 2 15000|家 InTable 2024-02 奖金 1 7|"
              "家 OutTable 2023-12 餐饮 1 300\n"
              "UMonthAll:别家 InTable 2024-01 工资 卡 爸 1 1|家 InTable 2024-01 工资 卡 妈 1 5000|家 InTable 2024-01 工资 卡 爸 1 10000|"
              "家 InTable 2024-02 奖金 钱包 爸 1 7|家 OutTable 2023-12 餐饮 卡 妈 1 300\n"
              "UDayMember:别家 InTable 2024-01-31 爸 1 1|家 InTable 2024-01-05 妈 1 5000|家 InTable 2024-01-31 爸 1 10000|"
              "家 InTable 2024-02-01 爸 1 7|家 OutTable 2023-12-31 妈 1 300");
    // From then on the triggers keep them: a move to another month, a delete that empties a row.
    db.run("UPDATE InTable SET IDate = '2024-02-10' WHERE IMoney = 5000");
    // This was the one expense, so its rows have to disappear and not stay behind with a count of
    // 0.
    db.run("DELETE FROM OutTable");
    // The 5000 left January, whose row falls from 2 and 15000 to 1 and 10000, and opened a
    // February row of its own beside the 7 of the other category.
    EXPECT_EQ(db.scalarText("SELECT group_concat(theMonth || ' ' || theCount || ' ' || theSum, '|') FROM UMonthName "
                            "WHERE theBook = '家' ORDER BY theTable, theMonth, theName"),
              QStringLiteral("2024-01 1 10000|2024-02 1 7|2024-02 1 5000"));
    for (const char *book : {"家", "别家"})
        EXPECT_TRUE(LedgerCheck::run(db, QString::fromUtf8(book)).ok()) << book;
    TestFolder fresh;
    // An upgraded file must end with the same tables, indexes and triggers as a new one; a schema
    // change made in just one of the two paths fails here.
    EXPECT_EQ(schemaText(db), schemaText(fresh.db()));
}

// One aggregate's rows, and the same counts and sums grouped plainly from the entry tables.
std::pair<QString, QString> keptAndScanned(Database &db, const Schema::Aggregate &a)
{
    // The scan names its columns after the aggregate's keys, so the same row text and the same
    // ORDER BY serve both queries, and equal data gives equal strings.
    QStringList keys{QStringLiteral("theBook"), QStringLiteral("theTable")}, scans;
    for (const char *key : a.keys)
        keys << QLatin1String(key);
    for (const QString &entries : Schema::aggregatedTables()) {
        // The table's name goes in as a quoted literal to match theTable in the kept rows; without
        // it income and expense groups could not be told apart once joined.
        QStringList expressions{QStringLiteral("BName"), QStringLiteral("'%1'").arg(entries)};
        for (const char *key : a.keys)
            expressions << Schema::aggregateKeyExpression(entries, QLatin1String(key));
        QStringList named;
        for (int i = 0; i < expressions.size(); ++i)
            named << expressions[i] + QStringLiteral(" AS ") + keys[i];
        // For InTable the query begins SELECT BName AS theBook, 'InTable' AS theTable and goes on
        // with the aggregate's own keys. UNION ALL can then join the tables' groups without
        // merging them, as theTable differs.
        scans << QStringLiteral("SELECT %1, count(*) AS c, sum(%2) AS s FROM %3 GROUP BY %4")
                     .arg(named.join(QStringLiteral(", ")), Schema::aggregatedAmount(entries), entries,
                          expressions.join(QStringLiteral(", ")));
    }
    const QString row = keys.join(QStringLiteral(" || ' ' || "));
    return {db.scalarText(QStringLiteral("SELECT group_concat(r, '|') FROM (SELECT %1 || ' ' || theCount || ' ' || theSum AS r FROM %2 ORDER BY %3)")
                              .arg(row, QLatin1String(a.table), keys.join(QStringLiteral(", ")))),
            db.scalarText(QStringLiteral("SELECT group_concat(r, '|') FROM (SELECT %1 || ' ' || c || ' ' || s AS r FROM (%2) ORDER BY %3)")
                              .arg(row, scans.join(QStringLiteral(" UNION ALL ")), keys.join(QStringLiteral(", "))))};
}

TEST(RunningAggregates, AVersion6BookGainsTheDailyOneByMemberEqualToAScan)
{
    TestFolder folder(false);
    QDir().mkpath(folder.path("Data"));
    const QString path = folder.folder().databasePath();
    {
        // Made as the first release made it and brought up by the steps to version 6.
        test::createVersion1Database(path);
        Database v6;
        v6.open(path, test::dbPassword());
        Schema::upgrade(v6, 6);
        // The expected figures come from a scan of the same rows, so none of them depends on what
        // is drawn here.
        std::mt19937 random(7);
        const char *members[] = {"爸", "妈", "儿"};
        const char *names[] = {"工资", "奖金", "餐饮", "交通"};
        for (int i = 0; i < 300; ++i) {
            const bool income = random() % 2;
            // Offsets 0 to 59 cover 2023-11-20 to 2024-01-18, so the rows cross into December and
            // into a new year.
            const QString date = QDate(2023, 11, 20).addDays(int(random() % 60)).toString(Qt::ISODate);
            // The rows go in by plain SQL, without the program's posting code. About three in four
            // belong to 家. Amounts are 0 to 99999 units, so a posting of 0 may occur and still has
            // to be counted.
            v6.run(QStringLiteral("INSERT INTO %1 (BName, %2, %3, %4, AName, FName) VALUES (?, ?, ?, ?, '卡', ?)")
                       .arg(income ? "InTable" : "OutTable", income ? "IDate" : "ODate", income ? "IName" : "OName",
                            income ? "IMoney" : "OMoney"),
                   QString::fromUtf8(random() % 4 ? "家" : "别家"), date, QString::fromUtf8(names[random() % 4]),
                   qint64(random() % 100000), QString::fromUtf8(members[random() % 3]));
        }
        v6.run("INSERT INTO UList (BName, theDate, theType, theIn, AName, theT, theID) "
               "SELECT BName, IDate, IName, IMoney, AName, 'InTable', ID FROM InTable");
        v6.run("INSERT INTO UList (BName, theDate, theType, theOut, AName, theT, theID) "
               "SELECT BName, ODate, OName, OMoney, AName, 'OutTable', ID FROM OutTable");
        EXPECT_EQ(Schema::shapeProblem(v6), QString());
        // The pattern finds anything whose SQL names the table, so the upgrade below has to create
        // it and fill it from the rows already there.
        EXPECT_EQ(v6.scalarInt("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%UDayMember%'"), 0);
    }
    Database &db = folder.db(); // opening upgrades
    EXPECT_EQ(db.userVersion(), Schema::Version);
    for (const Schema::Aggregate &a : Schema::aggregates()) {
        const auto [kept, scanned] = keptAndScanned(db, a);
        EXPECT_EQ(kept.toStdString(), scanned.toStdString()) << a.table;
        // Two empty texts would be equal as well, so the rows have to be there.
        EXPECT_FALSE(kept.isEmpty()) << a.table;
    }
    for (const char *book : {"家", "别家"})
        EXPECT_TRUE(LedgerCheck::run(db, QString::fromUtf8(book)).aggregateDrifts.isEmpty()) << book;
    // Kept from then on: a change of member, day and category, and a delete.
    db.run("UPDATE InTable SET FName = '奶', IDate = '2024-03-01', IName = '利息' WHERE ID % 3 = 0");
    // The log rows stay as they were, so from here on the totals are compared with the scan and
    // the whole check is not asked for.
    db.run("DELETE FROM OutTable WHERE ID % 4 = 0");
    for (const Schema::Aggregate &a : Schema::aggregates()) {
        const auto [kept, scanned] = keptAndScanned(db, a);
        EXPECT_EQ(kept.toStdString(), scanned.toStdString()) << a.table;
    }
    TestFolder fresh;
    EXPECT_EQ(schemaText(db), schemaText(fresh.db()));
}

TEST(RunningAggregates, RestoringAVersion4BackupRebuildsThem)
{
    TestFolder folder;
    folder.addBook(QStringLiteral("家"));
    folder.values().CurrentBook = QStringLiteral("家");
    const QString backup = folder.path(QStringLiteral("old.hbq"));
    {
        // The scope closes the backup before the restore reads it.
        Database v4;
        makeVersion4(v4, backup);
        v4.run("INSERT INTO SBook (BName) VALUES ('家')");
        v4.run("INSERT INTO InTable (BName, IDate, IName, IMoney, AName, FName) VALUES ('家', '2020-05-06', '工资', 40000, '卡', '爸')");
        // theID 1 points at the income just inserted, the first row of its table.
        v4.run("INSERT INTO UList (BName, theDate, theType, theIn, AName, theT, theID) "
               "VALUES ('家', '2020-05-06', '工资', 40000, '卡', 'InTable', 1)");
    }
    Postings(folder.dm(), PostingKind::income()).save({"2024-01-01", "奖金", "9", "卡", "妈", ""}); // replaced by the restore
    BackupRestore::restore(folder.db(), folder.folder(), backup);
    Database &db = folder.db();
    EXPECT_EQ(db.userVersion(), Schema::Version);
    // The income of 9 in 2024-01 left no row in these tables: the restore replaces the old totals
    // and does not add to them.
    EXPECT_EQ(aggregatesText(db).toStdString(),
              "UMonthMember:家 InTable 2020-05 爸 1 40000\nUMonthAccount:家 InTable 2020-05 卡 1 40000\n"
              "UDay:家 InTable 2020-05-06 1 40000\nUMonthName:家 InTable 2020-05 工资 1 40000\n"
              "UMonthAll:家 InTable 2020-05 工资 卡 爸 1 40000\n"
              "UDayMember:家 InTable 2020-05-06 爸 1 40000");
    EXPECT_EQ(Statistics(folder.dm()).crossTab(EntrySide::Income, "member").total, Money::fromYuan(4));
}

TEST(RunningAggregates, TheCheckFindsEveryRowThatDiffersFromAPlainScan)
{
    struct Case
    {
        // expected lists the drifts joined by ';', each as table, key, kept count and sum, then
        // count and sum from the postings.
        const char *tamper, *expected;
    };
    // March holds two 工资 incomes of 10000 and 20000, so 30000 is the true sum and 30001 the
    // altered one. Where one side has no row it counts as 0 0. Changing a key therefore gives two
    // drifts: the row now missing under the old key and the row no posting explains under the new
    // one. The first statement also alters the row of 别家, which is not reported for 家.
    const Case cases[] = {
        {"UPDATE UMonthName SET theSum = theSum + 1 WHERE theName = '工资'", "UMonthName|InTable 2024-03 工资|2 30001|2 30000"},
        {"UPDATE UDay SET theCount = 5 WHERE theDay = '2024-03-02'", "UDay|InTable 2024-03-02|5 20000|1 20000"},
        {"DELETE FROM UMonthMember WHERE FName = '妈' AND theTable = 'OutTable'", "UMonthMember|OutTable 2024-04 妈|0 0|1 500"},
        {"INSERT INTO UMonthAccount VALUES ('家', 'OutTable', '1999-01', '卡', 1, 3)", "UMonthAccount|OutTable 1999-01 卡|1 3|0 0"},
        {"UPDATE UMonthAll SET FName = '舅' WHERE theTable = 'InTable' AND theSum = 10000",
         "UMonthAll|InTable 2024-03 工资 卡 爸|0 0|1 10000;UMonthAll|InTable 2024-03 工资 卡 舅|1 10000|0 0"},
        {"UPDATE UDayMember SET theSum = 1 WHERE FName = '妈' AND theTable = 'OutTable'", "UDayMember|OutTable 2024-04-02 妈|1 1|1 500"},
        {"UPDATE UDayMember SET theDay = '2024-03-09' WHERE theDay = '2024-03-01' AND theTable = 'InTable'",
         "UDayMember|InTable 2024-03-01 爸|0 0|1 10000;UDayMember|InTable 2024-03-09 爸|1 10000|0 0"},
        {"UPDATE UDay SET theSum = 7 WHERE theBook = '别家'", ""}, // another book's rows are its own check's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tamper);
        TestFolder folder;
        folder.addBook(QStringLiteral("家"));
        folder.addBook(QStringLiteral("别家"));
        for (const char *book : {"别家", "家"}) {
            folder.values().CurrentBook = QString::fromUtf8(book);
            Postings(folder.dm(), PostingKind::income()).save({"2024-03-01", "工资", "1", "卡", "爸", ""});
            Postings(folder.dm(), PostingKind::income()).save({"2024-03-02", "工资", "2", "卡", "妈", ""});
            Postings(folder.dm(), PostingKind::expense()).save({"2024-04-02", "餐饮", "0.05", "卡", "妈", ""});
        }
        // The book is sound before the change, so a drift found afterwards comes from it.
        EXPECT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
        folder.db().exec(QString::fromUtf8(c.tamper));
        const LedgerCheck check = LedgerCheck::run(folder.db(), "家");
        QStringList found;
        for (const LedgerCheck::AggregateDrift &d : check.aggregateDrifts)
            found << QStringLiteral("%1|%2|%3 %4|%5 %6")
                         .arg(d.table, d.key)
                         .arg(d.keptCount)
                         .arg(d.keptSum.units())
                         .arg(d.scannedCount)
                         .arg(d.scannedSum.units());
        EXPECT_EQ(found.join(';').toStdString(), c.expected);
        // ok() has to be false when a drift is listed and stay true in the last case, where just
        // the other book's row was altered.
        EXPECT_EQ(check.ok(), QLatin1String(c.expected).isEmpty());
    }
}

// The same pass over the entry tables names their postings whose log row is gone, table by table in
// ID order, and only the open book's.
TEST(RunningAggregates, TheCheckNamesThePostingsWhoseLogRowIsGone)
{
    TestFolder folder;
    // IDs run on across the books: in each table 家 gets 1 to 4 and 别家 gets 5 to 8, so deleting the
    // log rows of even IDs leaves 2 and 4 unlogged in one book, 6 and 8 in the other.
    for (const char *book : {"家", "别家"}) {
        folder.addBook(QString::fromUtf8(book));
        folder.values().CurrentBook = QString::fromUtf8(book);
        for (int i = 0; i < 4; ++i) {
            Postings(folder.dm(), PostingKind::income()).save({"2024-03-01", "工资", "1", "卡", "爸", ""});
            Postings(folder.dm(), PostingKind::expense()).save({"2024-03-02", "餐饮", "1", "卡", "爸", ""});
        }
    }
    ASSERT_TRUE(LedgerCheck::run(folder.db(), "家").ok());
    // Every other posting of each table loses its log row, in both books.
    folder.db().exec("DELETE FROM UList WHERE theT IN ('InTable', 'OutTable') AND theID % 2 = 0");
    const auto named = [&](const char *book) {
        QStringList found;
        // The order in which the check lists the postings is part of the result, so it is not
        // sorted here.
        for (const LedgerCheck::UnloggedPosting &p : LedgerCheck::run(folder.db(), QString::fromUtf8(book)).unlogged)
            found << QStringLiteral("%1 %2").arg(p.table).arg(p.id);
        return found.join(QLatin1Char(',')).toStdString();
    };
    EXPECT_EQ(named("家"), "InTable 2,InTable 4,OutTable 2,OutTable 4");
    EXPECT_EQ(named("别家"), "InTable 6,InTable 8,OutTable 6,OutTable 8");
}

TEST(RunningAggregates, TheCommandLineCheckPrintsADriftedRowAndFails)
{
    const test::CliHome home;
    EXPECT_EQ(home.run({"entry", "add", "income", "--book", "家", "--date", "2024-02-10", "--amount", "12.5", "--account",
                        "卡", "--category", "工资", "--member", "爸爸"})
                  .exitCode,
              0);
    EXPECT_EQ(home.run({"check", "--book", "家"}).out, QStringLiteral("quick_check\tok\n"));
    {
        // The scope closes the database before the command line opens it again.
        Database db;
        db.open(home.database(), test::dbPassword());
        db.run("UPDATE UMonthAccount SET theCount = 2");
    }
    const test::CliRun drift = home.run({"check", "--book", "家"});
    EXPECT_EQ(drift.exitCode, 1);
    // The columns are table, key, kept count and sum, then count and sum from the postings. The
    // sums agree at 12.50, so a wrong count alone makes a drift.
    EXPECT_EQ(drift.out, QStringLiteral("quick_check\tok\nUMonthAccount\tInTable 2024-02 卡\t2\t12.50\t1\t12.50\n"));
    EXPECT_EQ(drift.err, QStringLiteral("orvalo-cli: 1 running aggregate row(s) differ from the postings\n"));
}

} // namespace
