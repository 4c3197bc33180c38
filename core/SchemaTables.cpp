// The schema's definitions: every table and column with the version that brought it, the indexes,
// and the shape of the database at any version.
#include "core/Schema.h"
#include "core/SchemaParts.h"

#include "core/Database.h"
#include "core/DbError.h"

namespace orvalo::Schema {

namespace parts {

const QList<const char *> &indexes()
{
    static const QList<const char *> all = {
        "CREATE UNIQUE INDEX SBook_BName ON SBook(BName)",
        "CREATE INDEX SFamily_Book ON SFamily(BName, FName)",
        "CREATE INDEX SAccount_Book ON SAccount(BName, AName)",
        "CREATE INDEX InD_Book ON InD(BName, IName)",
        "CREATE INDEX OutD_Book ON OutD(BName, OName)",
        "CREATE INDEX TD_Book ON TD(BName, TName)",
        "CREATE INDEX PD_Book ON PD(BName, PName)",
        "CREATE INDEX InTable_Date ON InTable(BName, IDate, IMoney)", // covers the listed totals
        "CREATE INDEX InTable_Member ON InTable(BName, FName, IDate)",
        "CREATE INDEX OutTable_Date ON OutTable(BName, ODate, OMoney)",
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
    return all;
}

const QList<const char *> &billIndexes()
{
    static const QList<const char *> all = {
        "CREATE INDEX SBillAccount_Book ON SBillAccount(BName, theMethod)",
        "CREATE INDEX SBillRule_Book ON SBillRule(BName, theType, theWord)",
        "CREATE UNIQUE INDEX UBill_Trade ON UBill(BName, theSource, theNo)",
    };
    return all;
}

const QList<const char *> &moneyInIndexes()
{
    // Refunds find their original, statement lines are found by their once-key, and a posting is
    // found by the sources that brought it (a bill's trade and a statement's line may share one).
    static const QList<const char *> all = {
        "CREATE INDEX IF NOT EXISTS URefund_Original ON URefund(BName, theSource, theOrigNo)",
        "CREATE INDEX IF NOT EXISTS UBillOrder_Order ON UBillOrder(BName, theSource, theOrder)",
        "CREATE UNIQUE INDEX IF NOT EXISTS UStatement_Key ON UStatement(BName, AName, theKey)",
        "CREATE INDEX IF NOT EXISTS UStatement_Match ON UStatement(BName, AName, theMoney, theDate)",
        "CREATE INDEX IF NOT EXISTS UStatement_Posting ON UStatement(BName, theT, theID)",
        "CREATE INDEX IF NOT EXISTS UBill_Posting ON UBill(BName, theT, theID)",
        "CREATE UNIQUE INDEX IF NOT EXISTS SStatementMap_Name ON SStatementMap(BName, theName)",
    };
    return all;
}

const QList<const char *> &coveringIndexes()
{
    // A category's or an account's postings by day, read from the index alone.
    static const QList<const char *> all = {
        "CREATE INDEX InTable_Name ON InTable(BName, IName, IDate, IMoney)",
        "CREATE INDEX InTable_Account ON InTable(BName, AName, IDate, IMoney)",
        "CREATE INDEX OutTable_Name ON OutTable(BName, OName, ODate, OMoney)",
        "CREATE INDEX OutTable_Account ON OutTable(BName, AName, ODate, OMoney)",
    };
    return all;
}

const QList<const char *> &aggregateIndexes()
{
    // The finest aggregate is also read by one of its keys under conditions on the others.
    static const QList<const char *> all = {
        "CREATE INDEX UMonthAll_Name ON UMonthAll(theBook, theTable, theName, theMonth)",
        "CREATE INDEX UMonthAll_Account ON UMonthAll(theBook, theTable, AName, theMonth)",
        "CREATE INDEX UMonthAll_Member ON UMonthAll(theBook, theTable, FName, theMonth)",
    };
    return all;
}

QStringList syncIndexes()
{
    QStringList all;
    for (const QString &table : replicatedTables())
        all << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1_GID ON %1(GID)").arg(table);
    // The merged order of a synced book's log; partial, so a book that never syncs writes no entry.
    all << QStringLiteral("CREATE INDEX IF NOT EXISTS UList_Seq ON UList(BName, theSeq) WHERE theSeq IS NOT NULL");
    return all;
}

const QList<const char *> &accountKinds()
{
    static const QList<const char *> all = {"现金", "银行卡", "电子账户", "信用卡", "其它"};
    return all;
}

const QList<TotalledTable> &totalledTables()
{
    static const QList<TotalledTable> all = {
        {"InTable", "IMoney", "InTable"}, {"OutTable", "OMoney", "OutTable"}, {"ChangeT", "CMoney", "ChangeT"},
        {"Borrow", "BMoney", "Borrow"},   {"Debt", "DMoney", "Debt"},         {"TTable", "TMoney", "TTable"},
        {"UList", "theIn", "UList"},      {"UList", "theOut", "UList.theOut"},
    };
    return all;
}

const QList<AggregatedTable> &entryTables()
{
    static const QList<AggregatedTable> all = {{"InTable", "IDate", "IName", "IMoney"}, {"OutTable", "ODate", "OName", "OMoney"}};
    return all;
}

const AggregatedTable &entryTable(const QString &table)
{
    for (const AggregatedTable &t : entryTables())
        if (table == QLatin1String(t.table))
            return t;
    throw DbError("not an aggregated table: " + table.toStdString());
}

} // namespace parts

namespace {

using parts::AggregatesVersion;
using parts::BillTablesVersion;
using parts::DayAggregatesVersion;
using parts::MoneyInVersion;
using parts::SyncVersion;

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

// A replicated row's identity: its GID (16 bytes), the op that last changed what the user entered
// (13 bytes), and for the log its place in the merged order (24 bytes). NULL until the book syncs.
constexpr const char *GidType = "BLOB CONSTRAINT gid_%1 CHECK (%1 IS NULL OR (typeof(%1) = 'blob' AND length(%1) = 16))";
constexpr const char *VerType = "BLOB CONSTRAINT ver_%1 CHECK (%1 IS NULL OR (typeof(%1) = 'blob' AND length(%1) = 13))";
constexpr const char *SeqType = "BLOB CONSTRAINT seq_%1 CHECK (%1 IS NULL OR (typeof(%1) = 'blob' AND length(%1) = 24))";
constexpr const char *Bytes = "BLOB NOT NULL DEFAULT X'' CONSTRAINT bytes_%1 CHECK (typeof(%1) = 'blob')";

// Every table of a book's own data travels; the remembered book, the per-book defaults with the
// remembered password, and what triggers keep stay on each computer.
const char *const ReplicatedTables[] = {
    "SBook", "SFamily", "SAccount", "InD", "OutD", "TD", "PD", "InTable", "OutTable", "ChangeT", "Borrow", "Debt",
    "BorrowR", "DebtR", "TTable", "TTableR", "BList", "DList", "TList", "UList", "UPlan", "UWarn", "SBillAccount",
    "SBillRule", "UBill", "URefund", "UBillOrder", "UStatement", "SStatementMap",
};

QList<Table> withSyncColumns(QList<Table> all)
{
    for (Table &t : all)
        for (const char *name : ReplicatedTables)
            if (qstrcmp(t.name, name) == 0) {
                t.columns << Column{"GID", GidType, SyncVersion} << Column{"theVer", VerType, SyncVersion};
                if (qstrcmp(t.name, "UList") == 0)
                    t.columns << Column{"theSeq", SeqType, SyncVersion};
            }
    return all;
}

QList<Column> aggregateColumns(const QList<Column> &keys)
{
    return QList<Column>{{"theBook", Text}, {"theTable", Text}} + keys + QList<Column>{{"theCount", Int}, {"theSum", Money}};
}

// The tables as this program writes them, before any trial version.
QList<Table> definitions()
{
    return withSyncColumns({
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
        // Keyed by the member before the day: a report reads one member's days in order.
        {"UDayMember", aggregateColumns({{"theDay", Text}, {"FName", Text}}), DayAggregatesVersion, "theBook, theTable, FName, theDay"},
        // The book that syncs (one per database): its GID, the device this computer writes as, the
        // last seq it issued and the latest clock reading it gave or saw.
        {"SyncBook", {{"ID", Key}, {"BName", Text}, {"theGID", Bytes}, {"theDevice", Bytes},
                      {"theLastSeq", Int}, {"theHlc", Int}, {"theUndoing", Int}, {"theUndoFloor", Int}}, SyncVersion},
        // Every op of the synced book, by device and seq: its canonical record and how replay took it.
        {"SyncOp", {{"theDevice", Bytes}, {"theSeq", Int}, {"theHlc", Int}, {"theBook", Bytes}, {"theKind", Text},
                    {"theState", Text}, {"theRecord", Bytes}, {"theUndo", Int}, {"theLost", Bytes}, {"theNote", Text},
                    {"theResolved", Bytes}}, SyncVersion, "theDevice, theSeq"},
        // Which local row a GID is; never rewound, so a row replayed again gets its old ID back.
        {"SyncIdMap", {{"theGID", Bytes}, {"theTable", Text}, {"ID", Int}}, SyncVersion, "theGID"},
        // Before-images of the synced book's rows, newest last, so a merge can rewind to where an
        // earlier op belongs (the rows themselves in SyncShadow_<table>, made when a book starts to sync).
        {"SyncUndo", {{"theUndo", Key}, {"theTable", Text}, {"theAction", Text}, {"theRow", Int}}, SyncVersion},
        // A name an op created that a replay found there already under another GID: one identity,
        // the later GID standing for the earlier row. Made by the op, taken back with it.
        {"SyncAlias", {{"theGID", Bytes}, {"theTarget", Bytes}, {"theOp", Bytes}}, SyncVersion, "theGID"},
        // The synced book's rows as genesis found them (compressed): where a rebuild starts.
        {"SyncSnapshot", {{"theBook", Bytes}, {"theOp", Bytes}, {"theData", Bytes}}, SyncVersion, "theBook, theOp"},
    });
}

struct Active
{
    QList<Table> tables = definitions();
    int version = Version;
};

Active &active()
{
    static Active a;
    return a;
}

} // namespace

const QList<Table> &tables()
{
    return active().tables;
}

int version()
{
    return active().version;
}

Table Table::at(int atVersion) const
{
    Table shape = *this;
    shape.columns.clear();
    for (const Column &c : columns)
        if (c.since <= atVersion)
            shape.columns << c;
    return shape;
}

QList<Table> shapeAt(int atVersion)
{
    QList<Table> shape;
    for (const Table &t : tables())
        if (t.since <= atVersion)
            shape << t.at(atVersion);
    return shape;
}

Trial::Trial(const QList<std::pair<const char *, Column>> &addedColumns)
    : m_tables(active().tables), m_version(active().version)
{
    Active &a = active();
    ++a.version;
    for (auto [table, column] : addedColumns) {
        column.since = a.version;
        for (Table &t : a.tables)
            if (qstrcmp(t.name, table) == 0)
                t.columns << column;
    }
}

Trial::~Trial()
{
    active().tables = m_tables;
    active().version = m_version;
}

QString parts::columnSql(const Column &column)
{
    QString declaration = QLatin1String(column.type);
    if (declaration.contains(QLatin1String("%1")))
        declaration = declaration.arg(QLatin1String(column.name));
    return QLatin1String(column.name) + QLatin1Char(' ') + declaration;
}

QString createTableSql(const Table &table, const QString &name)
{
    QStringList columns;
    for (const Column &column : table.columns)
        columns << parts::columnSql(column);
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
        {"UDayMember", {"theDay", "FName"}},
    };
    return all;
}

int parts::aggregateVersion(const Aggregate &a)
{
    for (const Table &t : tables())
        if (qstrcmp(t.name, a.table) == 0)
            return t.since;
    throw DbError(std::string("no table for the aggregate ") + a.table);
}

const QStringList &aggregatedTables()
{
    static const QStringList names{QStringLiteral("InTable"), QStringLiteral("OutTable")};
    return names;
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
    return QLatin1String(parts::entryTable(entryTable).money);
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
    for (const auto &[name, money, key] : parts::totalledTables())
        if (table == QLatin1String(key))
            return QLatin1String(money);
    return QString();
}

namespace {

QStringList tablesWithColumn(const QString &column)
{
    QStringList names;
    for (const Table &t : tables())
        if (hasColumn(QLatin1String(t.name), column))
            names << QLatin1String(t.name);
    return names;
}

} // namespace

QStringList bookTables()
{
    return tablesWithColumn(QStringLiteral("BName"));
}

QStringList replicatedTables()
{
    return tablesWithColumn(QStringLiteral("GID"));
}


} // namespace orvalo::Schema
