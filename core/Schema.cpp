#include "core/Schema.h"

#include "core/Database.h"
#include "core/DbError.h"
#include "core/ValidationError.h"

namespace orvalo::Schema {

namespace {

constexpr const char *Key = "INTEGER PRIMARY KEY AUTOINCREMENT";
constexpr const char *Text = "TEXT NOT NULL DEFAULT ''";
// Money is exact: a sum that leaves the 64-bit range turns into a floating-point value, which the
// CHECK refuses. Plain SQL, so the standard sqlcipher shell still reads and writes the book.
constexpr const char *Money = "INTEGER NOT NULL DEFAULT 0 CONSTRAINT exact_%1 CHECK (typeof(%1) = 'integer')";
constexpr const char *Int = "INTEGER NOT NULL DEFAULT 0";

QList<Column> categoryColumns(const char *nameColumn)
{
    return {{"ID", Key}, {nameColumn, Text}, {"BName", Text}, {"thePY", Text},
            {"Remark", Text}, {"theState", Text}, {"theCount", Int}};
}

QList<Column> entryColumns(const char *date, const char *name, const char *money)
{
    return {{"ID", Key}, {"BName", Text}, {date, Text}, {name, Text}, {money, Money},
            {"AName", Text}, {"FName", Text}, {"Remark", Text}};
}

QList<Column> openAmountColumns(const char *date, const char *party, const char *money)
{
    return {{"ID", Key}, {"BName", Text}, {date, Text}, {party, Text}, {money, Money},
            {"RMoney", Money}, {"AName", Text}, {"FName", Text}, {"Remark", Text}};
}

QList<Column> repaymentColumns(const char *parentId)
{
    return {{"ID", Key}, {parentId, Int}, {"RDate", Text}, {"RMoney", Money}, {"AName", Text},
            {"FName", Text}, {"Remark", Text}, {"BName", Text}};
}

QList<Column> changeColumns(const char *parentId)
{
    return {{"ID", Key}, {parentId, Int}, {"theDate", Text}, {"theMoney", Money}, {"AName", Text},
            {"FName", Text}, {"Remark", Text}, {"BName", Text}};
}

// Indexes for the filters the program uses: book with date, name, account.
const char *const Indexes[] = {
    "CREATE UNIQUE INDEX SBook_BName ON SBook(BName)",
    "CREATE INDEX SFamily_Book ON SFamily(BName, FName)",
    "CREATE INDEX SAccount_Book ON SAccount(BName, AName)",
    "CREATE INDEX InD_Book ON InD(BName, IName)",
    "CREATE INDEX OutD_Book ON OutD(BName, OName)",
    "CREATE INDEX TD_Book ON TD(BName, TName)",
    "CREATE INDEX PD_Book ON PD(BName, PName)",
    "CREATE INDEX InTable_Date ON InTable(BName, IDate, IMoney)", // covers the listed totals
    "CREATE INDEX InTable_Name ON InTable(BName, IName)",
    "CREATE INDEX InTable_Account ON InTable(BName, AName)",
    "CREATE INDEX InTable_Member ON InTable(BName, FName, IDate)",
    "CREATE INDEX OutTable_Date ON OutTable(BName, ODate, OMoney)",
    "CREATE INDEX OutTable_Name ON OutTable(BName, OName)",
    "CREATE INDEX OutTable_Account ON OutTable(BName, AName)",
    "CREATE INDEX OutTable_Member ON OutTable(BName, FName, ODate)",
    "CREATE INDEX ChangeT_Date ON ChangeT(BName, CDate, CMoney)",
    "CREATE INDEX Borrow_Date ON Borrow(BName, BDate)",
    "CREATE INDEX Debt_Date ON Debt(BName, DDate)",
    "CREATE INDEX TTable_Date ON TTable(BName, TDate)",
    "CREATE INDEX BorrowR_Parent ON BorrowR(BName, BID)",
    "CREATE INDEX DebtR_Parent ON DebtR(BName, DID)",
    "CREATE INDEX TTableR_Parent ON TTableR(BName, TID)",
    "CREATE INDEX BList_Parent ON BList(BName, BID)",
    "CREATE INDEX DList_Parent ON DList(BName, DID)",
    "CREATE INDEX TList_Parent ON TList(BName, TID)",
    "CREATE INDEX UList_Account ON UList(BName, AName, ID)",
    "CREATE INDEX UList_Date ON UList(BName, theDate)",
    "CREATE INDEX UList_Source ON UList(BName, theT, theID)",
    "CREATE INDEX UList_Type ON UList(theType)",
    "CREATE INDEX UPlan_Date ON UPlan(BName, PState, PDate)",
    "CREATE INDEX UWarn_Book ON UWarn(BName, theType, FName)",
    "CREATE INDEX SMRX_Book ON SMRX(BName)",
    "CREATE INDEX InTable_Book ON InTable(BName)", // pages in ID order without sorting the book
    "CREATE INDEX OutTable_Book ON OutTable(BName)",
    "CREATE INDEX ChangeT_Book ON ChangeT(BName)",
    "CREATE INDEX UList_Book ON UList(BName)",
    "CREATE UNIQUE INDEX UTotals_Key ON UTotals(theBook, theTable)",
};

// Tables whose count and sum UTotals keeps, with their amount column and the key the totals go
// under (the log keeps two sums, one per amount column).
const char *const TotalledTables[][3] = {
    {"InTable", "IMoney", "InTable"}, {"OutTable", "OMoney", "OutTable"}, {"ChangeT", "CMoney", "ChangeT"},
    {"Borrow", "BMoney", "Borrow"},   {"Debt", "DMoney", "Debt"},         {"TTable", "TMoney", "TTable"},
    {"UList", "theIn", "UList"},      {"UList", "theOut", "UList.theOut"},
};

// The triggers that keep one table's totals (every table's when none is named).
QStringList totalTriggers(const char *only = nullptr)
{
    QStringList statements;
    for (const auto &[table, money, key] : TotalledTables) {
        if (only && qstrcmp(table, only) != 0)
            continue;
        const QString name = QString::fromLatin1(key).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString add = QStringLiteral(
            "INSERT OR IGNORE INTO UTotals (theBook, theTable) VALUES (NEW.BName, '%1'); "
            "UPDATE UTotals SET theCount = theCount + 1, theSum = theSum + NEW.%2 "
            "WHERE theBook = NEW.BName AND theTable = '%1';")
                                .arg(QLatin1String(key), QLatin1String(money));
        const QString subtract = QStringLiteral(
            "UPDATE UTotals SET theCount = theCount - 1, theSum = theSum - OLD.%2 "
            "WHERE theBook = OLD.BName AND theTable = '%1';")
                                     .arg(QLatin1String(key), QLatin1String(money));
        statements << QStringLiteral("CREATE TRIGGER %1_Add AFTER INSERT ON %2 BEGIN %3 END")
                          .arg(name, QLatin1String(table), add)
                   << QStringLiteral("CREATE TRIGGER %1_Remove AFTER DELETE ON %2 BEGIN %3 END")
                          .arg(name, QLatin1String(table), subtract)
                   << QStringLiteral("CREATE TRIGGER %1_Change AFTER UPDATE OF BName, %2 ON %3 BEGIN %4 %5 END")
                          .arg(name, QLatin1String(money), QLatin1String(table), subtract, add);
    }
    return statements;
}

// The versions whose steps add the bill import's tables and the running aggregates.
constexpr int BillTablesVersion = 4;
constexpr int AggregatesVersion = 5;
constexpr int MoneyInVersion = 6;

const char *const BillIndexes[] = {
    "CREATE INDEX SBillAccount_Book ON SBillAccount(BName, theMethod)",
    "CREATE INDEX SBillRule_Book ON SBillRule(BName, theType, theWord)",
    "CREATE UNIQUE INDEX UBill_Trade ON UBill(BName, theSource, theNo)",
};

// Refunds find their original, statement lines are found by their once-key, and a posting is
// found by the sources that brought it (a bill's trade and a statement's line may share one).
const char *const MoneyInIndexes[] = {
    "CREATE INDEX IF NOT EXISTS URefund_Original ON URefund(BName, theSource, theOrigNo)",
    "CREATE INDEX IF NOT EXISTS UBillOrder_Order ON UBillOrder(BName, theSource, theOrder)",
    "CREATE UNIQUE INDEX IF NOT EXISTS UStatement_Key ON UStatement(BName, AName, theKey)",
    "CREATE INDEX IF NOT EXISTS UStatement_Match ON UStatement(BName, AName, theMoney, theDate)",
    "CREATE INDEX IF NOT EXISTS UStatement_Posting ON UStatement(BName, theT, theID)",
    "CREATE INDEX IF NOT EXISTS UBill_Posting ON UBill(BName, theT, theID)",
    "CREATE UNIQUE INDEX IF NOT EXISTS SStatementMap_Name ON SStatementMap(BName, theName)",
};

const char *const AccountKinds[] = {"现金", "银行卡", "电子账户", "信用卡", "其它"};

// The entry tables the aggregates count, with their date, category and amount columns.
struct AggregatedTable
{
    const char *table, *date, *name, *money;
};
const AggregatedTable EntryTables[] = {{"InTable", "IDate", "IName", "IMoney"}, {"OutTable", "ODate", "OName", "OMoney"}};

const AggregatedTable &entryTable(const QString &table)
{
    for (const AggregatedTable &t : EntryTables)
        if (table == QLatin1String(t.table))
            return t;
    throw DbError("not an aggregated table: " + table.toStdString());
}

// The entry columns a key is made of.
QString keySource(const AggregatedTable &t, const char *key)
{
    const QLatin1String k(key);
    if (k == QLatin1String("theDay") || k == QLatin1String("theMonth"))
        return QLatin1String(t.date);
    if (k == QLatin1String("theName"))
        return QLatin1String(t.name);
    return k;
}

// The condition that a level's row is the one of a posting (NEW. or OLD.).
QString aggregateRow(const Aggregate &a, const AggregatedTable &t, const QString &row)
{
    QString where = QStringLiteral("theBook = %1BName AND theTable = '%2'").arg(row, QLatin1String(t.table));
    for (const char *key : a.keys)
        where += QStringLiteral(" AND %1 = %2").arg(QLatin1String(key), aggregateKeyExpression(QLatin1String(t.table), QLatin1String(key), row));
    return where;
}

QString aggregateTriggerName(const Aggregate &a, const AggregatedTable &t, const char *suffix)
{
    return QStringLiteral("%1_%2%3").arg(QLatin1String(a.table), QLatin1String(t.table), QLatin1String(suffix));
}

// Add, remove and change triggers of every aggregate on both entry tables. A change adds the new row
// before it takes the old one away, so a row whose key stays is never removed on the way.
QStringList aggregateTriggers()
{
    QStringList statements;
    for (const Aggregate &a : aggregates()) {
        for (const AggregatedTable &t : EntryTables) {
            const QString table = QLatin1String(t.table), money = QLatin1String(t.money);
            QStringList keyColumns, newKeys;
            // Not BName: a book's rename moves its aggregates' rows at once (renameBookAggregates),
            // rather than row by row through a million postings.
            QStringList watched{money};
            for (const char *key : a.keys) {
                keyColumns << QLatin1String(key);
                newKeys << aggregateKeyExpression(table, QLatin1String(key), QStringLiteral("NEW."));
                if (!watched.contains(keySource(t, key)))
                    watched << keySource(t, key);
            }
            QStringList changed;
            for (const QString &column : watched)
                changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
            const QString add = QStringLiteral(
                "INSERT OR IGNORE INTO %1 (theBook, theTable, %2) VALUES (NEW.BName, '%3', %4); "
                "UPDATE %1 SET theCount = theCount + 1, theSum = theSum + NEW.%5 WHERE %6;")
                                    .arg(QLatin1String(a.table), keyColumns.join(QStringLiteral(", ")), table,
                                         newKeys.join(QStringLiteral(", ")), money, aggregateRow(a, t, QStringLiteral("NEW.")));
            const QString oldRow = aggregateRow(a, t, QStringLiteral("OLD."));
            const QString subtract = QStringLiteral(
                "UPDATE %1 SET theCount = theCount - 1, theSum = theSum - OLD.%2 WHERE %3; "
                "DELETE FROM %1 WHERE %3 AND theCount = 0;")
                                         .arg(QLatin1String(a.table), money, oldRow);
            statements << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                              .arg(aggregateTriggerName(a, t, "_Add"), table, add)
                       << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                              .arg(aggregateTriggerName(a, t, "_Remove"), table, subtract)
                       << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5 %6 END")
                              .arg(aggregateTriggerName(a, t, "_Change"), watched.join(QStringLiteral(", ")), table,
                                   changed.join(QStringLiteral(" OR ")), add, subtract);
        }
    }
    return statements;
}

// The finest aggregate is also read by one of its keys under conditions on the others.
const char *const AggregateIndexes[] = {
    "CREATE INDEX UMonthAll_Name ON UMonthAll(theBook, theTable, theName, theMonth)",
    "CREATE INDEX UMonthAll_Account ON UMonthAll(theBook, theTable, AName, theMonth)",
    "CREATE INDEX UMonthAll_Member ON UMonthAll(theBook, theTable, FName, theMonth)",
};

// Fills the (empty) aggregates from the entry tables' rows.
void buildAggregates(Database &db)
{
    for (const Aggregate &a : aggregates())
        for (const AggregatedTable &t : EntryTables) {
            QStringList keyColumns, keys;
            for (const char *key : a.keys) {
                keyColumns << QLatin1String(key);
                keys << aggregateKeyExpression(QLatin1String(t.table), QLatin1String(key));
            }
            db.exec(QStringLiteral("INSERT INTO %1 (theBook, theTable, %2, theCount, theSum) "
                                   "SELECT BName, '%3', %4, count(*), sum(%5) FROM %3 GROUP BY BName, %4")
                        .arg(QLatin1String(a.table), keyColumns.join(QStringLiteral(", ")), QLatin1String(t.table),
                             keys.join(QStringLiteral(", ")), QLatin1String(t.money)));
        }
}

void createAggregateIndexesAndTriggers(Database &db)
{
    for (const char *index : AggregateIndexes)
        db.exec(QLatin1String(index));
    for (const QString &trigger : aggregateTriggers())
        db.exec(trigger);
}

QList<Column> aggregateColumns(const QList<Column> &keys)
{
    return QList<Column>{{"theBook", Text}, {"theTable", Text}} + keys + QList<Column>{{"theCount", Int}, {"theSum", Money}};
}

} // namespace

const QList<Table> &tables()
{
    static const QList<Table> all = {
        {"SBook", {{"ID", Key}, {"BName", Text}, {"BPass", Text}, {"BDate", Text}, {"Remark", Text},
                   {"thePX", "INTEGER NOT NULL DEFAULT 5"}, {"theJZPX", "INTEGER NOT NULL DEFAULT 3"}}},
        {"SFamily", {{"ID", Key}, {"FName", Text}, {"BName", Text}, {"thePY", Text}, {"theGX", Text},
                     {"BirDate", Text}, {"Remark", Text}}},
        {"SAccount", {{"ID", Key}, {"AName", Text}, {"BName", Text}, {"thePY", Text}, {"theState", Text},
                      {"theCount", Int}, {"Remark", Text}, {"AMoney", Money}, {"theType", Text},
                      {"FName", Text}}},
        {"SAType", {{"theName", Text}}},
        {"InD", categoryColumns("IName")},
        {"OutD", categoryColumns("OName")},
        {"TD", categoryColumns("TName")},
        {"PD", categoryColumns("PName")},
        {"InTable", entryColumns("IDate", "IName", "IMoney")},
        {"OutTable", entryColumns("ODate", "OName", "OMoney")},
        {"ChangeT", {{"ID", Key}, {"BName", Text}, {"CDate", Text}, {"CMoney", Money}, {"OldN", Text},
                     {"NewN", Text}, {"FName", Text}, {"Remark", Text}}},
        {"Borrow", openAmountColumns("BDate", "BPro", "BMoney")},
        {"Debt", openAmountColumns("DDate", "DPro", "DMoney")},
        {"BorrowR", repaymentColumns("BID")},
        {"DebtR", repaymentColumns("DID")},
        {"TTable", {{"ID", Key}, {"BName", Text}, {"TDate", Text}, {"TName", Text}, {"TMoney", Money},
                    {"RMoney", Money}, {"AName", Text}, {"FName", Text}, {"Remark", Text}}},
        {"TTableR", {{"ID", Key}, {"TID", Int}, {"RDate", Text}, {"RMoney", Money}, {"SMoney", Money},
                     {"AName", Text}, {"FName", Text}, {"Remark", Text}, {"BName", Text}}},
        {"BList", changeColumns("BID")},
        {"DList", changeColumns("DID")},
        {"TList", changeColumns("TID")},
        {"UList", {{"ID", Key}, {"theDate", Text}, {"theType", Text}, {"Remark", Text}, {"theIn", Money},
                   {"theOut", Money}, {"AName", Text}, {"AMoney", Money}, {"FName", Text}, {"BName", Text},
                   {"theT", Text}, {"theID", Int}, {"theE", Text}}},
        {"UPlan", {{"ID", Key}, {"BName", Text}, {"PType", Text}, {"PDate", Text}, {"PName", Text},
                   {"PMoney", Money}, {"AName", Text}, {"FName", Text}, {"PState", Text}, {"Remark", Text}}},
        {"UWarn", {{"ID", Key}, {"BName", Text}, {"theType", Text}, {"FName", Text}, {"WMoney", Money},
                   {"Remark", Text}, {"theState", Text}}},
        {"SMRX", {{"ID", Key}, {"BName", Text}, {"BPass", Text}, {"BPassKG", Int}, {"FName", Text},
                  {"AName", Text}, {"IName", Text}, {"OName", Text}, {"TName", Text}, {"PName", Text},
                  {"D_I", Int}, {"D_O", Int}, {"D_C", Int}, {"D_B", Int}, {"D_D", Int}, {"D_T", Int},
                  {"TX_M", Int}, {"TX_T", Int}}},
        {"SMRB", {{"ID", Key}, {"BName", Text}}},
        // Running count and sum of each book's postings per table, kept by triggers, so the
        // dashboard and unfiltered lists never scan a large book.
        {"UTotals", {{"theBook", Text}, {"theTable", Text}, {"theCount", Int}, {"theSum", Money}}},
        {"SZTable", {{"ID", Key}, {"theDate", Text}, {"theSM", Money}, {"theSC", Int}, {"theZM", Money},
                     {"theZC", Int}, {"theJY", Money}, {"theBC", "REAL NOT NULL DEFAULT 0"}}},
        // Bill imports: which account (and member) a payment method books to, which category a
        // keyword of the counterparty or description gives (theType 收入 or 支出), and every trade
        // booked (its source and trade number, the posting's table and ID), so none is booked twice.
        {"SBillAccount", {{"ID", Key}, {"BName", Text}, {"theMethod", Text}, {"AName", Text}, {"FName", Text}},
         BillTablesVersion},
        {"SBillRule", {{"ID", Key}, {"BName", Text}, {"theWord", Text}, {"theType", Text}, {"theName", Text}},
         BillTablesVersion},
        {"UBill", {{"ID", Key}, {"BName", Text}, {"theSource", Text}, {"theNo", Text}, {"theT", Text},
                   {"theID", Int}},
         BillTablesVersion},
        // Refunds of a bill's trades: the original (source, trade number, posting), the refund's own
        // number ("" for a refund a trade's own row states), what it declares (a refund row its
        // amount, a trade's own row the total refunded so far), what it booked and the posting it booked.
        {"URefund", {{"ID", Key}, {"BName", Text}, {"theSource", Text}, {"theOrigNo", Text}, {"theNo", Text},
                     {"theAmount", Money}, {"theBooked", Money}, {"theT", Text}, {"theID", Int}, {"theOrigT", Text},
                     {"theOrigID", Int}},
         MoneyInVersion},
        // The seller's order number of each trade booked: a refund names its trade by it.
        {"UBillOrder", {{"ID", Key}, {"BName", Text}, {"theSource", Text}, {"theOrder", Text}, {"theNo", Text}},
         MoneyInVersion},
        // Bank statement lines taken: the account and the rest of the once-key (date, signed amount,
        // counterparty, running balance, rank among identical lines), and the posting booked or linked.
        {"UStatement", {{"ID", Key}, {"BName", Text}, {"AName", Text}, {"theKey", Text}, {"theDate", Text},
                        {"theMoney", Money}, {"theParty", Text}, {"theT", Text}, {"theID", Int}},
         MoneyInVersion},
        // A bank's statement columns as the user mapped them, saved per book under a name; columns
        // are named by their heading text.
        {"SStatementMap", {{"ID", Key}, {"BName", Text}, {"theName", Text}, {"theEncoding", Text}, {"theSkip", Int},
                           {"theDate", Text}, {"theDateFormat", Text}, {"theAmount", Text}, {"theIn", Text},
                           {"theOut", Text}, {"theParty", Text}, {"theRemark", Text}, {"theBalance", Text},
                           {"theCredit", Int}},
         MoneyInVersion},
        // The running aggregates (see aggregates()): reports over decades of postings read these.
        {"UDay", aggregateColumns({{"theDay", Text}}), AggregatesVersion, "theBook, theTable, theDay"},
        {"UMonthName", aggregateColumns({{"theMonth", Text}, {"theName", Text}}), AggregatesVersion, "theBook, theTable, theMonth, theName"},
        {"UMonthAccount", aggregateColumns({{"theMonth", Text}, {"AName", Text}}), AggregatesVersion, "theBook, theTable, theMonth, AName"},
        {"UMonthMember", aggregateColumns({{"theMonth", Text}, {"FName", Text}}), AggregatesVersion, "theBook, theTable, theMonth, FName"},
        {"UMonthAll", aggregateColumns({{"theMonth", Text}, {"theName", Text}, {"AName", Text}, {"FName", Text}}), AggregatesVersion,
         "theBook, theTable, theMonth, theName, AName, FName"},
    };
    return all;
}

QString createTableSql(const Table &table, const QString &name)
{
    QStringList columns;
    for (const Column &column : table.columns) {
        QString declaration = QLatin1String(column.type);
        if (declaration.contains(QLatin1String("%1")))
            declaration = declaration.arg(QLatin1String(column.name));
        columns << QLatin1String(column.name) + QLatin1Char(' ') + declaration;
    }
    if (table.key)
        return QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (%3)) WITHOUT ROWID")
            .arg(name, columns.join(QStringLiteral(", ")), QLatin1String(table.key));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(QStringLiteral(", ")));
}

const QList<Aggregate> &aggregates()
{
    // Smallest first, so a report takes the first that has the keys it needs.
    static const QList<Aggregate> all = {
        {"UMonthMember", {"theMonth", "FName"}},
        {"UMonthAccount", {"theMonth", "AName"}},
        {"UDay", {"theDay"}},
        {"UMonthName", {"theMonth", "theName"}},
        {"UMonthAll", {"theMonth", "theName", "AName", "FName"}},
    };
    return all;
}

const QStringList &aggregatedTables()
{
    static const QStringList names{QStringLiteral("InTable"), QStringLiteral("OutTable")};
    return names;
}

QString aggregateKeyExpression(const QString &entryTable, const QString &key, const QString &prefix)
{
    const AggregatedTable &t = Schema::entryTable(entryTable);
    const QString column = prefix + keySource(t, key.toLatin1().constData());
    return key == QLatin1String("theMonth") ? QStringLiteral("substr(%1, 1, 7)").arg(column) : column;
}

void renameBookAggregates(Database &db, const QString &oldName, const QString &newName)
{
    for (const Aggregate &a : aggregates())
        db.run(QStringLiteral("UPDATE %1 SET theBook = ? WHERE theBook = ?").arg(QLatin1String(a.table)), newName, oldName);
}

void deleteBookAggregates(Database &db, const QString &book)
{
    for (const Aggregate &a : aggregates())
        db.run(QStringLiteral("DELETE FROM %1 WHERE theBook = ?").arg(QLatin1String(a.table)), book);
}

QString aggregatedAmount(const QString &entryTable)
{
    return QLatin1String(Schema::entryTable(entryTable).money);
}

namespace {

void createIndexesAndTriggers(Database &db)
{
    for (const char *index : Indexes)
        db.exec(QLatin1String(index));
    for (const QString &trigger : totalTriggers())
        db.exec(trigger);
    for (const char *index : BillIndexes)
        db.exec(QLatin1String(index));
    for (const char *index : MoneyInIndexes)
        db.exec(QLatin1String(index));
}

QStringList existingColumns(Database &db, const QString &table)
{
    requireColumn(table);
    QStringList names;
    Statement st = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (st.next())
        names << st.text(1);
    return names;
}

// Step 2: every money column refuses values that are not exact integers. SQLite cannot add a CHECK
// to a column, so each table is made again under its own name with its rows, IDs and AUTOINCREMENT
// counter; indexes and triggers go with the old tables and are made again.
void upgradeTo2(Database &db)
{
    for (const Table &table : tables()) {
        if (table.since > 2)
            continue;
        const QString name = QLatin1String(table.name);
        const QString old = name + QStringLiteral("_v1");
        QStringList shared;
        const QStringList columns = existingColumns(db, name);
        for (const Column &column : table.columns)
            if (columns.contains(QLatin1String(column.name)))
                shared << QLatin1String(column.name);
        const auto counter = db.scalarInt(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), name);
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(name, old));
        db.exec(createTableSql(table, name));
        try {
            db.exec(QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2").arg(name, old, shared.join(", ")));
        } catch (const ValidationError &) {
            throw DbError("cannot upgrade the book: " + name.toStdString() + " holds an amount that is not exact");
        }
        db.exec(QStringLiteral("DROP TABLE %1").arg(old));
        if (counter) {
            // IDs never come back, even those of rows deleted before the upgrade.
            db.run(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), name);
            db.run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), name, *counter);
        }
    }
    for (const char *index : Indexes)
        db.exec(QLatin1String(index));
    for (const QString &trigger : totalTriggers())
        db.exec(trigger);
}

// Version 3 keeps the log's totals (their triggers, and the totals of the rows already there) and
// pages the whole log in ID order without sorting it.
void upgradeTo3(Database &db)
{
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS UList_Book ON UList(BName)"));
    for (const char *suffix : {"_Add", "_Remove", "_Change"})
        for (const char *name : {"UList", "UList_theOut"})
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(QLatin1String(name), QLatin1String(suffix)));
    for (const QString &trigger : totalTriggers("UList"))
        db.exec(trigger);
    db.exec(QStringLiteral("DELETE FROM UTotals WHERE theTable IN ('UList', 'UList.theOut')"));
    db.exec(QStringLiteral("INSERT INTO UTotals (theBook, theTable, theCount, theSum) "
                           "SELECT BName, 'UList', count(*), coalesce(sum(theIn), 0) FROM UList GROUP BY BName"));
    db.exec(QStringLiteral("INSERT INTO UTotals (theBook, theTable, theCount, theSum) "
                           "SELECT BName, 'UList.theOut', count(*), coalesce(sum(theOut), 0) FROM UList GROUP BY BName"));
}

// The bill import's tables and their indexes.
void addBillTables(Database &db)
{
    for (const Table &table : tables())
        if (table.since == BillTablesVersion)
            db.exec(createTableSql(table, QLatin1String(table.name)));
    for (const char *index : BillIndexes)
        db.exec(QLatin1String(index));
}

// The tables of refunds, statement lines and saved column maps, and the indexes that find them.
// They hold what the user booked, so a file that somehow has them already keeps them.
void addMoneyInTables(Database &db)
{
    for (const Table &table : tables())
        if (table.since == MoneyInVersion
            && !db.scalarInt(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), QLatin1String(table.name)))
            db.exec(createTableSql(table, QLatin1String(table.name)));
    for (const char *index : MoneyInIndexes)
        db.exec(QLatin1String(index));
}

// The step that keeps the running aggregates of income and expense, built from the rows already there.
// Made afresh, so a file that somehow holds them already is rebuilt too.
void addAggregates(Database &db)
{
    for (const Aggregate &a : aggregates())
        for (const AggregatedTable &t : EntryTables)
            for (const char *suffix : {"_Add", "_Remove", "_Change"})
                db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(aggregateTriggerName(a, t, suffix)));
    for (const Table &table : tables())
        if (table.since == AggregatesVersion) {
            db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table.name)));
            db.exec(createTableSql(table, QLatin1String(table.name)));
        }
    createAggregateIndexesAndTriggers(db);
    buildAggregates(db);
}

} // namespace

void create(Database &db)
{
    Transaction tx(db);
    for (const Table &table : tables())
        db.exec(createTableSql(table, QLatin1String(table.name)));
    createIndexesAndTriggers(db);
    createAggregateIndexesAndTriggers(db);
    for (const char *kind : AccountKinds)
        db.run(QStringLiteral("INSERT INTO SAType (theName) VALUES (?)"), QString::fromUtf8(kind));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(Version));
    tx.commit();
}

bool upgrade(Database &db)
{
    Transaction tx(db);
    // Read inside the write transaction: another program may have upgraded the file meanwhile.
    const int version = db.userVersion();
    if (version > Version)
        throw DbError("the book database is of a newer version of the program");
    if (version < 1 || version == Version)
        return false;
    if (version < 2)
        upgradeTo2(db);
    if (version < 3)
        upgradeTo3(db);
    if (version < BillTablesVersion)
        addBillTables(db);
    if (version < AggregatesVersion)
        addAggregates(db);
    if (version < MoneyInVersion)
        addMoneyInTables(db);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(Version));
    tx.commit();
    return true;
}

QString shapeProblem(Database &db)
{
    const int version = db.userVersion();
    if (version < 1 || version > Version)
        return QStringLiteral("version %1 is not a book database this program knows").arg(version);
    for (const Table &table : tables()) {
        if (table.since > version)
            continue; // made by a later step, which the restore runs
        QStringList expected;
        for (const Column &column : table.columns)
            expected << QLatin1String(column.name);
        QStringList actual = existingColumns(db, QLatin1String(table.name));
        expected.sort();
        actual.sort();
        if (actual != expected)
            return QStringLiteral("table %1 has columns %2").arg(QLatin1String(table.name), actual.join(", "));
    }
    return QString();
}

bool hasTable(const QString &table)
{
    for (const Table &t : tables())
        if (table == QLatin1String(t.name))
            return true;
    return false;
}

bool hasColumn(const QString &table, const QString &column)
{
    for (const Table &t : tables()) {
        if (table != QLatin1String(t.name))
            continue;
        for (const Column &c : t.columns)
            if (column == QLatin1String(c.name))
                return true;
    }
    return false;
}

void requireColumn(const QString &table, const QString &column)
{
    if (!hasTable(table) || (!column.isEmpty() && !hasColumn(table, column)))
        throw DbError("unknown table or column: " + table.toStdString() + "." + column.toStdString());
}

std::pair<qint64, qint64> bookTotals(Database &db, const QString &book, const QString &table)
{
    Statement st = db.prepare(QStringLiteral("SELECT theCount, theSum FROM UTotals WHERE theBook = ? AND theTable = ?"));
    st.bindAll(book, table);
    return st.next() ? std::pair(st.integer(0), st.integer(1)) : std::pair(qint64(0), qint64(0));
}

QString keptSumColumn(const QString &table)
{
    for (const auto &[name, money, key] : TotalledTables)
        if (table == QLatin1String(key))
            return QLatin1String(money);
    return QString();
}

QStringList bookTables()
{
    QStringList names;
    for (const Table &t : tables())
        if (hasColumn(QLatin1String(t.name), QStringLiteral("BName")))
            names << QLatin1String(t.name);
    return names;
}

} // namespace orvalo::Schema
