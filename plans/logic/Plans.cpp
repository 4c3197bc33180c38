/*
 * Keeps the book's plans in UPlan: saves a plan as one row per date, lists, totals and deletes
 * open rows, and turns due rows into postings. A list, its totals and its IDs are built from the
 * same conditions, so what is shown, summed and acted on agrees. Each write opens a Transaction
 * and then a SyncOpScope, changes rows, finishes the op if something changed and commits last.
 * Replayed ops from PlanOps come through these same methods, so their checks apply there too.
 */
#include "plans/logic/Plans.h"

#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/PostingInput.h"
#include "entries/logic/BulkBooking.h"
#include "entries/logic/Postings.h"
#include "plans/logic/PlanOps.h"
#include "sync/journal/SyncOpScope.h"

#include <algorithm>

namespace orvalo {

namespace {

const QString Table = QStringLiteral("UPlan");
const QString NotExecuted = QStringLiteral("否");
const QString Executed = QStringLiteral("是");
const QString NoPlanDate = QStringLiteral("开始日期 至 结束日期 之间没有执行日期，请重新选择日期！");
const QString RowColumns = QStringLiteral("ID, PType, PDate, PName, PMoney, AName, FName, Remark, PState");
const EntryFilter::Columns FilterColumns{QStringLiteral("PDate"), QStringLiteral("PName"), QStringLiteral("AName"),
                                         QStringLiteral("FName")};

QList<ListQuery::Column> listColumns(const QString &nameTitle)
{
    return {
        {QStringLiteral("ID"), QStringLiteral("ID"), ListQuery::Kind::Integer, true},
        {QStringLiteral("PType"), QStringLiteral("类别")},
        {QStringLiteral("PDate"), QStringLiteral("日期")},
        {QStringLiteral("PName"), nameTitle, ListQuery::Kind::Name},
        {QStringLiteral("PMoney"), QStringLiteral("金额"), ListQuery::Kind::Money},
        {QStringLiteral("AName"), QStringLiteral("账户名称"), ListQuery::Kind::Name},
        {QStringLiteral("FName"), QStringLiteral("家庭成员"), ListQuery::Kind::Name},
        {QStringLiteral("Remark"), QStringLiteral("备注")},
    };
}

QDate planDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

int Plans::save(const PlanKind &kind, const PlanInput &raw, const QList<QDate> &given)
{
    PlanInput input = raw;
    // The checks, the rows and the op all use these results, not the raw text the caller passed.
    input.name = m_dm.spelling(kind.nameTable, kind.nameTableColumn, input.name.trimmed());
    input.account = m_dm.spelling(QStringLiteral("SAccount"), QStringLiteral("AName"), input.account.trimmed());
    input.member = m_dm.spelling(QStringLiteral("SFamily"), QStringLiteral("FName"), input.member.trimmed());
    TextLimits::requireName(input.name, QStringLiteral("name"), kind.missingName, kind.nameTitle);
    // A typed zero comes back empty from typedAmount() and so gets the same message as an empty
    // field.
    input.amount = typedAmount(input.amount);
    if (input.amount.isEmpty())
        throw ValidationError(QStringLiteral("amount"), QStringLiteral("金额不能为空！请重新录入！"));
    const Money amount = requireAmount(input.amount);
    requireAccountAndMember(input.account, input.member);
    TextLimits::requireAtMost(input.remark, TextLimits::PlanRemark, QStringLiteral("remark"), QStringLiteral("备注"));
    // Text that is not yyyy-MM-dd gives an invalid date and is refused here, as are equal dates:
    // the end must be at least one day after the start.
    const QDate start = planDate(input.start), end = planDate(input.end);
    if (!start.isValid() || !end.isValid() || start >= end)
        throw ValidationError(QStringLiteral("end"),
                              QStringLiteral("结束日期 不能小于或等于 开始日期，请重新选择日期！"));
    if (!input.rule.valid())
        throw ValidationError(QStringLiteral("rule"), QStringLiteral("执行规则的数字超出范围！"));

    // A replay hands in the dates recorded in its op, and these are stored instead of being worked
    // out again from the rule. They must still lie within the span; an invalid QDate compares
    // below any valid start and so counts as outside.
    const QList<QDate> dates = given.isEmpty() ? occurrenceDates(input.rule, start, end) : given;
    const auto outside = [&](const QDate &d) { return !(d >= start && d <= end); };
    // A valid rule can still name no date: monthly on day 25 from 1 March to 20 March yields an
    // empty list and is refused.
    if (dates.isEmpty() || std::any_of(dates.begin(), dates.end(), outside))
        throw ValidationError(QStringLiteral("end"), NoPlanDate);
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(PlanOps::Save));
    Statement insert = db.prepare(QStringLiteral(
        "INSERT INTO UPlan (BName, PType, PDate, PName, PMoney, AName, FName, PState, Remark) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Each date becomes its own open row, so occurrences can later be executed or deleted one by
    // one.
    for (const QDate &date : dates) {
        insert.reset();
        insert.bindAll(m_dm.book(), kind.word, RunTimeValues::dateText(date), input.name, amount, input.account,
                       input.member, NotExecuted, input.remark);
        insert.run();
    }
    db.touch(Table);
    // The op carries the checked input together with the dates, so a replay writes the same
    // occurrences.
    op.finish([&] { return PlanOps::saveArgs(op, kind, input, amount, dates); });
    tx.commit();
    return int(dates.size());
}

QString Plans::listWhere(const PlanKind &kind, const EntryFilter &filter, QStringList &parameters) const
{
    // Parameters are bound by position: book, state and kind must stay in the order of the
    // question marks below, with the filter's own values after them.
    parameters = QStringList{m_dm.book(), NotExecuted, kind.word} + filter.parameters(m_dm.values().TodayText);
    return QStringLiteral("BName = ? AND PState = ? AND PType = ?") + filter.sql(FilterColumns);
}

ListQuery Plans::listQuery(const PlanKind &kind, const EntryFilter &filter) const
{
    ListQuery q;
    q.table = QStringLiteral("UPlan");
    q.columns = listColumns(kind.nameTitle);
    q.where = listWhere(kind, filter, q.parameters);
    q.orderBy = QStringLiteral(" ORDER BY ID"); // the order the rows were written in
    return q;
}

Plans::Totals Plans::totalsOf(const QString &where, const QStringList &parameters)
{
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT count(*), sum(PMoney) FROM UPlan WHERE ") + where);
    st.bindTexts(parameters);
    st.next();
    Totals t;
    t.count = st.integer(0);
    // sum() over no rows is NULL in SQL, so an empty selection keeps the sum that Totals starts
    // with.
    if (!st.isNull(1))
        t.sum = st.money(1);
    return t;
}

QList<qint64> Plans::idsOf(const QString &where, const QStringList &parameters, const QString &order)
{
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT ID FROM UPlan WHERE ") + where + order);
    st.bindTexts(parameters);
    QList<qint64> ids;
    while (st.next())
        ids << st.integer(0);
    return ids;
}

Plans::Totals Plans::totals(const PlanKind &kind, const EntryFilter &filter)
{
    QStringList parameters;
    const QString where = listWhere(kind, filter, parameters);
    return totalsOf(where, parameters);
}

QList<qint64> Plans::listedIds(const PlanKind &kind, const EntryFilter &filter)
{
    QStringList parameters;
    const QString where = listWhere(kind, filter, parameters);
    // Same order as listQuery(), so rows are handled in the order the list shows them.
    return idsOf(where, parameters, QStringLiteral(" ORDER BY ID"));
}

bool Plans::remove(qint64 id)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(PlanOps::Delete));
    // A row that is gone or already executed makes a local call return false without finishing an
    // op; in a replay the next check throws instead.
    const std::optional<QCborValue> row = removeOne(op, id);
    const bool removed = row.has_value();
    PlanOps::requireEveryRow(op, removed, 1);
    db.touch(Table);
    if (removed)
        op.finish([&] { return QCborMap{{QStringLiteral("row"), *row}}; });
    tx.commit();
    return removed;
}

int Plans::removeListed(const PlanKind &kind, const EntryFilter &filter)
{
    return removeRows(listedIds(kind, filter));
}

int Plans::removeRows(const QList<qint64> &ids)
{
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(PlanOps::DeleteListed));
    QCborArray rows;
    // Rows that cannot be deleted are passed over, so the result may be smaller than ids.size().
    // An ID given twice counts once, because the second lookup no longer finds the row.
    for (const qint64 id : ids)
        if (const std::optional<QCborValue> row = removeOne(op, id))
            rows << *row;
    const int removed = int(rows.size());
    PlanOps::requireEveryRow(op, removed, ids.size());
    db.touch(Table);
    if (removed > 0)
        op.finish([&] { return QCborMap{{QStringLiteral("rows"), rows}}; });
    tx.commit();
    return removed;
}

// Deletes the row unless it is gone or executed; its GID, taken before (null in a book that does not
// sync), or nothing when there was nothing to delete.
std::optional<QCborValue> Plans::removeOne(sync::SyncOpScope &op, qint64 id)
{
    // row() searches the current book only, so an ID from another book is treated as gone.
    const std::optional<Row> found = row(id);
    if (!found || found->executed)
        return std::nullopt;
    op.edited(Table, id);
    // An optional holding a default QCborValue still has a value, so callers can tell a deleted
    // row without a GID from nullopt, where nothing was deleted.
    const QCborValue gid = op.active() ? op.rowRef(Table, id) : QCborValue();
    m_dm.db().run(QStringLiteral("DELETE FROM UPlan WHERE ID = ? AND BName = ?"), id, m_dm.book());
    return gid;
}

ListQuery Plans::dueQuery() const
{
    ListQuery q;
    q.table = QStringLiteral("UPlan");
    q.columns = listColumns(QStringLiteral("计划名称"));
    // These are the conditions dueTodayCount() uses as well; changing one without the other would
    // make the count and this list disagree.
    q.where = QStringLiteral("BName = ? AND PState = ? AND PDate <= ?");
    q.parameters = {m_dm.book(), NotExecuted, m_dm.values().TodayText};
    q.orderBy = QStringLiteral(" ORDER BY PDate DESC, ID");
    return q;
}

Plans::Totals Plans::dueTotals()
{
    const ListQuery q = dueQuery();
    return totalsOf(q.where, q.parameters);
}

QList<qint64> Plans::dueIds()
{
    const ListQuery q = dueQuery();
    // Takes the order of the due list along, so execution starts with the latest date and goes by
    // ID within a day.
    return idsOf(q.where, q.parameters, q.orderBy);
}

std::optional<Plans::Row> Plans::row(qint64 id)
{
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT ") + RowColumns
                                     + QStringLiteral(" FROM UPlan WHERE ID = ? AND BName = ?"));
    st.bindAll(id, m_dm.book());
    if (!st.next())
        return std::nullopt;
    // The indexes follow RowColumns, so the two must change together. A state other than 否 counts
    // as executed, which keeps a row with an unexpected state from being booked or deleted.
    return Row{st.integer(0), st.text(1), st.text(2), st.text(3), st.money(4), st.text(5), st.text(6), st.text(7),
               st.text(8) != NotExecuted};
}

bool Plans::accountExists(const QString &account)
{
    // The query selects a constant, so having a value at all means the account is there.
    return m_dm.db()
        .scalarInt(QStringLiteral("SELECT 1 FROM SAccount WHERE BName = ? AND AName = ?"), m_dm.book(), account)
        .has_value();
}

// The posting of the row's kind, through that kind's own engine.
void Plans::post(const Row &row)
{
    // The lookup result is used directly, so the row's kind must be known; execute() throws for
    // unknown kinds in its first pass.
    const PlanKind &kind = *PlanKind::byWord(row.kind);
    if (kind.posting)
        Postings(m_dm, *kind.posting).post({0, row.date, row.name, row.amount, row.account, row.member, row.remark});
    else
        OpenAmounts(m_dm, *kind.openAmount).post(row.date, row.name, row.amount, row.account, row.member, row.remark);
}

Plans::Outcome Plans::execute(const QList<qint64> &ids, const std::function<void(int)> &progress)
{
    Database &db = m_dm.db();
    // The op is numbered once the bulk run has checked what it booked: a replay's numbering may move a
    // booked row back to the local ID it had, below where the run's check counts from.
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(PlanOps::Execute));
    BulkBooking booking(m_dm);
    const QString today = m_dm.values().TodayText;
    // Read inside the transaction: another program on the book may have executed or deleted a row
    // since it was listed, and such a row must not be booked again.
    QList<std::optional<Row>> rows;
    Outcome outcome;
    // First pass: sort the rows out without writing. Executed or vanished rows count as skipped
    // and later dates as notDue; both stay in the list as empty entries, so positions still match
    // ids for the progress count. An unknown kind throws before any row is marked.
    for (const qint64 id : ids) {
        std::optional<Row> r = row(id);
        if (r && (r->executed || r->date > today)) {
            ++(r->executed ? outcome.skipped : outcome.notDue);
            r.reset();
        } else if (!r) {
            ++outcome.skipped;
        } else if (!PlanKind::byWord(r->kind)) {
            throw ValidationError(QStringLiteral("kind"), QStringLiteral("计划类别不正确：") + r->kind);
        } else if (!accountExists(r->account)) {
            outcome.blocked << *r;
        }
        rows << r;
    }
    // Plans create no account: a run with a row whose account is gone writes nothing at all.
    if (!outcome.blocked.isEmpty()) {
        // With IDs given, a replay throws here. A local run returns the blocked rows with all
        // counts at 0 and leaves the transaction uncommitted.
        PlanOps::requireEveryRow(op, 0, ids.size());
        return {0, 0, 0, outcome.blocked};
    }

    QCborArray ran; // each row executed, by GID, with the date it ran for
    Statement mark = db.prepare(QStringLiteral("UPDATE UPlan SET PState = ? WHERE ID = ? AND BName = ? AND PState = ?"));
    for (int i = 0; i < rows.size(); ++i) {
        if (const std::optional<Row> &r = rows[i]) {
            mark.reset();
            // The state in the WHERE clause makes a second update of the same row change nothing:
            // for IDs 7 and 7 the first is booked and the second counts as skipped.
            mark.bindAll(Executed, r->id, m_dm.book(), NotExecuted);
            mark.run();
            // Marked here exactly once, so a row named twice is still booked once.
            if (db.changes() == 1) {
                op.edited(Table, r->id);
                if (op.active())
                    ran << QCborArray{op.rowRef(Table, r->id), r->date};
                post(*r);
                ++outcome.executed;
            } else {
                ++outcome.skipped;
            }
        }
        // Called for passed-over rows too, so the count always climbs to the number of IDs.
        if (progress)
            progress(i + 1);
    }
    // In a replay a row that is not yet due or is named twice also makes the counts differ, and
    // the op is refused before the bookings are committed.
    PlanOps::requireEveryRow(op, outcome.executed, ids.size());
    db.touch(Table);
    booking.commit();
    if (outcome.executed > 0)
        op.finish([&] { return QCborMap{{QStringLiteral("rows"), ran}}; });
    tx.commit();
    return outcome;
}

QString Plans::typedAmount(const QString &typed)
{
    const QString text = typed.trimmed();
    // Only these three spellings count as empty; "0.00", for example, is returned as typed and
    // left to requireAmount().
    if (text == QLatin1String("0") || text == QLatin1String("0.") || text == QLatin1String(".0"))
        return QString();
    return text;
}

QString Plans::blockedMessage(const QList<Row> &rows)
{
    QStringList lines{QStringLiteral("以下计划的账户已不存在，不能执行；请删除这些计划或重建账户后再执行：")};
    for (const Row &r : rows)
        lines << QStringLiteral("%1  %2  %3  %4  %5").arg(r.date, r.kind, r.name, r.amount.toPlain(), r.account);
    return lines.join(QLatin1Char('\n'));
}

} // namespace orvalo
