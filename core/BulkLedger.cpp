/*
 * Books many rows in one transaction while balances and running totals stay in memory, so that
 * they reach the file once per key instead of once per row. The constructor notes where each
 * table's IDs stand and drops the insert triggers. Afterwards move() and balance() work on
 * m_accounts, while log() and rowAdded() hand each row to count(), which raises the matching
 * entries of m_kept. finish() writes both back, compares the counts with the rows in the tables
 * and recreates the triggers. The caller's write transaction must span all of this, since its
 * rollback is what restores the triggers after a failure.
 */
#include "core/BulkLedger.h"

#include "core/DbError.h"
#include "core/Schema.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"

namespace orvalo {

namespace {

// The tables whose insert triggers a run sets aside: the postings the aggregates count, and the log.
const char *const KeptTables[] = {"InTable", "OutTable", "UList"};

// The separator keeps different pairs apart: table "a" with name "bc" and table "ab" with name "c"
// would otherwise both give "abc".
QString nameKey(const QString &table, const QString &name)
{
    return table + QChar(0x1f) + name;
}

[[noreturn]] void outOfRange()
{
    throw ValidationError(QStringLiteral("amount"), Money::outOfRangeMessage());
}

} // namespace

BulkLedger::BulkLedger(TfrmDM &dm) : m_dm(dm)
{
    // writeKept() sets counts and sums as absolute values, so a second ledger running beside this
    // one would overwrite what the first had counted.
    if (m_dm.bulk())
        throw DbError("a bulk run is already under way");
    Database &db = m_dm.db();
    for (const char *table : KeptTables) {
        const QString name = QLatin1String(table);
        // Must be read before the run's first insert, because requireCounted() takes the rows
        // above this ID as the run's own. A table with no entry in sqlite_sequence starts from 0.
        m_firstId[name] = db.scalarInt(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), name).value_or(0);
        m_added[name] = 0;
        for (const QString &key : Schema::totalKeys(name))
            m_kept << Kept{QStringLiteral("UTotals"), {QStringLiteral("theBook"), QStringLiteral("theTable")}, name, key,
                           Schema::keptSumColumn(key) == QLatin1String("theOut"), {}, {}, {}};
    }
    for (const QString &entries : Schema::aggregatedTables())
        for (const Schema::Aggregate &a : Schema::aggregates()) {
            // Book and table come first among the key columns, then one column per entry of fields
            // in the same order. count() builds the key values in that order, so the two lists
            // must grow together.
            Kept kept{QLatin1String(a.table), {QStringLiteral("theBook"), QStringLiteral("theTable")}, entries, {}, false, {}, {}, {}};
            for (const char *key : a.keys) {
                const QLatin1String k(key);
                kept.keyColumns << k;
                // A column that matches none of the four names is counted by member, so a new kind
                // of key needs its own case here.
                kept.fields << (k == QLatin1String("theDay")     ? Date
                                : k == QLatin1String("theMonth") ? Month
                                : k == QLatin1String("theName")  ? Name
                                : k == QLatin1String("AName")    ? AccountName
                                                                 : Member);
            }
            m_kept << kept;
        }
    // Attaching comes last: if setAside() throws, no destructor runs for the half-built object,
    // and the data services must not be left pointing at it.
    setAside();
    m_dm.attachBulk(this);
}

BulkLedger::~BulkLedger()
{
    m_dm.attachBulk(nullptr);
}

void BulkLedger::setAside()
{
    Database &db = m_dm.db();
    for (const char *table : KeptTables)
        for (const QString &trigger : Schema::runningInsertTriggers(QLatin1String(table))) {
            // The text has to be read before the drop, which removes it from sqlite_master.
            // finish() later runs it as it stands.
            const QString sql =
                db.scalarText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), trigger);
            if (sql.isEmpty())
                fail("the book lacks the trigger " + trigger.toStdString());
            m_triggers << qMakePair(trigger, sql);
            db.exec(QStringLiteral("DROP TRIGGER %1").arg(trigger));
        }
}

void BulkLedger::fail(const std::string &why)
{
    throw DbError("bulk booking: " + why);
}

std::optional<Money> BulkLedger::balance(const QString &account)
{
    auto found = m_accounts.find(account);
    // One not there yet may have been made since it was asked for.
    if (found != m_accounts.end() && !found->balance) {
        m_accounts.erase(found);
        // Without this the name would be listed twice after the insert below, and finish() would
        // apply the account's move twice.
        m_accountOrder.removeOne(account);
        found = m_accounts.end();
    }
    if (found == m_accounts.end()) {
        Account a;
        // start keeps the value in the file while balance moves on, so that finish() can work out
        // the difference. An account not found is stored with an empty balance, which makes the
        // next call read it again.
        if (const auto units = m_dm.db().scalarInt(QStringLiteral("SELECT AMoney FROM SAccount WHERE BName = ? AND AName = ?"),
                                                   m_dm.book(), account))
            a.balance = a.start = Money::fromUnits(*units);
        found = m_accounts.insert(account, a);
        m_accountOrder << account;
    }
    return found->balance;
}

void BulkLedger::move(const QString &account, Money amount)
{
    // The sum is tested first, counting from zero for an account not there, so a range refusal
    // comes before the complaint about a missing account.
    const std::optional<Money> now = balance(account);
    const auto moved = Money::checkedAdd(now.value_or(Money()), amount);
    if (!moved)
        outOfRange();
    if (!now)
        throw DbError("no account " + account.toStdString() + " in book " + m_dm.book().toStdString());
    m_accounts[account].balance = *moved;
}

qint64 BulkLedger::log(const LogEntry &e)
{
    Database &db = m_dm.db();
    // Counted first: a sum that leaves the range refuses the row before it is written, as the CHECK would.
    count(QStringLiteral("UList"), {e.date, e.type, e.account, e.member, e.in, e.out});
    // AMoney is the balance held at this moment, so a posting has to be moved before it is logged:
    // from 100, a move of 50 logs 150. An account not in the book logs zero.
    db.run(QStringLiteral("INSERT INTO UList (theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, "
                          "BName, theT, theID, theE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           e.date, e.type, e.remark, e.in, e.out, e.account, balance(e.account).value_or(Money()), e.member, m_dm.book(),
           e.sourceTable, e.sourceId, e.event);
    db.touch(QStringLiteral("UList"));
    return db.lastInsertId();
}

void BulkLedger::rowAdded(const QString &table, const QString &date, const QString &name, Money amount,
                          const QString &account, const QString &member)
{
    if (!m_added.contains(table))
        fail("rows of " + table.toStdString() + " are not kept by a bulk run");
    // The single amount is passed as money in, the side a kept table sums unless outColumn is set.
    count(table, {date, name, account, member, amount, Money()});
}

// Finds the in-memory row of a key, or loads it from the kept table on first use. A key with no
// stored row starts at zero with stored false, which tells writeKept() to insert it. The reference
// holds only until the next insert into the same hash.
BulkLedger::Running &BulkLedger::running(Kept &kept, const QString &joined, const QStringList &key)
{
    auto found = kept.rows.find(joined);
    if (found != kept.rows.end())
        return *found;
    Running r;
    r.key = key;
    if (!kept.lookup) {
        QStringList where;
        for (const QString &column : kept.keyColumns)
            where << column + QStringLiteral(" = ?");
        kept.lookup = std::make_shared<Statement>(m_dm.db().prepare(
            QStringLiteral("SELECT theCount, theSum FROM %1 WHERE %2").arg(kept.table, where.join(QStringLiteral(" AND ")))));
    }
    Statement &st = *kept.lookup;
    st.reset(); // a lookup a refusal cut short may be left mid-read
    st.bindTexts(key);
    if (st.next()) {
        r.count = r.startCount = st.integer(0);
        r.sum = r.startSum = st.money(1);
        r.stored = true;
    }
    st.reset();
    return *kept.rows.insert(joined, r);
}

void BulkLedger::count(const QString &table, const Counted &row)
{
    // Every kept row is checked before any changes, so a refused row leaves nothing counted.
    std::pair<Running *, Money> moves[16];
    int n = 0;
    // Relies on dates written year first: "2024-03-15" gives "2024-03".
    const QString month = row.date.left(7);
    // Indexed by the numbers in fields, so the order here must stay that of the Field enum.
    const QString *values[] = {&row.date, &month, &row.name, &row.account, &row.member};
    for (Kept &kept : m_kept) {
        if (kept.entryTable != table)
            continue;
        // A UTotals entry has no fields, so this stays empty and the entry has a single row under
        // the empty key, where requireCounted() looks for it.
        QString joined;
        if (!kept.fields.isEmpty())
            joined.reserve(64);
        for (const int field : kept.fields)
            joined.append(*values[field]).append(QChar(0x1f));
        Running *r = nullptr;
        if (const auto found = kept.rows.find(joined); found != kept.rows.end()) {
            r = &*found;
        } else {
            QStringList key{m_dm.book(), kept.table == QLatin1String("UTotals") ? kept.totalKey : table};
            for (const int field : kept.fields)
                key << *values[field];
            // This may insert into the entry's hash, but each entry adds one pointer to moves,
            // taken after its insert, so the pointers gathered earlier stay valid.
            r = &running(kept, joined, key);
        }
        const auto sum = Money::checkedAdd(r->sum, kept.outColumn ? row.out : row.in);
        if (!sum)
            outOfRange();
        if (n == int(std::size(moves)))
            fail("too many kept tables");
        moves[n++] = {r, *sum};
    }
    // A total at 3 rows and 500 becomes 4 rows and 700 after an amount of 200, while startCount
    // and startSum stay at 3 and 500.
    for (int i = 0; i < n; ++i) {
        ++moves[i].first->count;
        moves[i].first->sum = moves[i].second;
    }
    ++m_added[table];
}

bool BulkLedger::known(const QString &table, const QString &name) const
{
    return m_known.contains(nameKey(table, name));
}

void BulkLedger::remember(const QString &table, const QString &name)
{
    m_known.insert(nameKey(table, name));
}

std::optional<QString> BulkLedger::spelling(const QString &table, const QString &name) const
{
    const auto found = m_spellings.find(nameKey(table, name));
    return found == m_spellings.end() ? std::nullopt : std::optional(*found);
}

void BulkLedger::rememberSpelling(const QString &table, const QString &name, const QString &stored)
{
    m_spellings.insert(nameKey(table, name), stored);
}

void BulkLedger::writeKept(const Kept &kept)
{
    Database &db = m_dm.db();
    QStringList where, marks;
    for (const QString &column : kept.keyColumns) {
        where << column + QStringLiteral(" = ?");
        marks << QStringLiteral("?");
    }
    // One statement a row: a row the run read is set in place, one it did not find is added with its
    // values; should either find otherwise (a trigger made or removed it since), the other follows.
    const QString insert = QStringLiteral("INSERT OR IGNORE INTO %1 (%2, theCount, theSum) VALUES (%3, ?, ?)")
                               .arg(kept.table, kept.keyColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // OR ROLLBACK: no constraint can fail (the values were checked as they were counted), and an
    // UPDATE that may abort has the library copy every page it touches aside first.
    const QString update = QStringLiteral("UPDATE OR ROLLBACK %1 SET theCount = ?, theSum = ? WHERE %2")
                               .arg(kept.table, where.join(QStringLiteral(" AND ")));
    Statement add = db.prepare(insert);
    Statement set = db.prepare(update);
    const int keys = int(kept.keyColumns.size());
    const auto added = [&](const Running &r) {
        add.reset();
        add.bindTexts(r.key);
        // Keys come first in the insert: with the two of UTotals, the count is parameter 3 and the
        // sum 4. In the update, count and sum are 1 and 2 and the keys start at 3.
        add.bind(keys + 1, r.count);
        add.bind(keys + 2, r.sum);
        add.run();
        return db.changes() > 0;
    };
    const auto updated = [&](const Running &r) {
        set.reset();
        set.bind(1, r.count);
        set.bind(2, r.sum);
        set.bindTexts(r.key, 3);
        set.run();
        return db.changes() > 0;
    };
    for (auto it = kept.rows.cbegin(); it != kept.rows.cend(); ++it) {
        // Counts only rise, so an equal count means the row was merely loaded, perhaps for a
        // posting then refused. Comparing sums instead would miss amounts that are zero or cancel
        // out.
        if (it->count == it->startCount)
            continue;
        if (it->stored && !updated(*it))
            added(*it);
        else if (!it->stored && !added(*it))
            updated(*it);
    }
    db.touch(kept.table);
}

// The rows written into a kept table since the run began are exactly the rows it counted.
void BulkLedger::requireCounted(const QString &table)
{
    for (const Kept &kept : m_kept) {
        if (kept.table != QLatin1String("UTotals") || kept.entryTable != table)
            continue;
        const auto found = kept.rows.find(QString());
        // With a last ID of 40 before the run and rows 41 to 43 written since, the table, the rise
        // of the total and m_added must all say 3, and the sums must agree as well. No entry means
        // nothing was counted.
        const qint64 counted = found == kept.rows.end() ? 0 : found->count - found->startCount;
        const Money summed = found == kept.rows.end() ? Money() : found->sum - found->startSum;
        Statement st = m_dm.db().prepare(QStringLiteral("SELECT count(*), coalesce(sum(%1), 0) FROM %2 WHERE ID > ?")
                                             .arg(Schema::keptSumColumn(kept.totalKey), table));
        st.bind(1, m_firstId.value(table));
        st.next();
        if (st.integer(0) != counted || st.money(1) != summed || counted != m_added.value(table))
            fail(table.toStdString() + " holds rows the run did not count");
    }
}

void BulkLedger::finish()
{
    if (m_finished)
        fail("finished twice");
    // Set before any writing, so a finish() that threw partway cannot be repeated over its own
    // half-written results.
    m_finished = true;
    Database &db = m_dm.db();
    // A start of 100 and a balance of 250 add 150 to the stored value. If the difference itself
    // does not fit Money, the final balance is set instead.
    for (const QString &account : m_accountOrder) {
        const Account &a = m_accounts[account];
        // Moves that cancel out, such as 500 in and 500 out, leave nothing to write.
        if (!a.balance || *a.balance == a.start)
            continue;
        // The move, not the value: every row of that name moves as AccountUp would move it.
        if (const auto moved = Money::checkedSubtract(*a.balance, a.start))
            db.run(QStringLiteral("UPDATE SAccount SET AMoney = AMoney + ? WHERE BName = ? AND AName = ?"), *moved,
                   m_dm.book(), account);
        else
            db.run(QStringLiteral("UPDATE SAccount SET AMoney = ? WHERE BName = ? AND AName = ?"), *a.balance,
                   m_dm.book(), account);
        db.touch(QStringLiteral("SAccount"));
    }
    for (const Kept &kept : m_kept)
        writeKept(kept);
    for (const char *table : KeptTables)
        requireCounted(QLatin1String(table));
    // Made again in the order they were dropped, and only once the checks have passed.
    for (const auto &[name, sql] : m_triggers)
        db.exec(sql);
}

} // namespace orvalo
