/*
 * Opens the book database, upgrading an older file, and does the shared work on the open book:
 * moving account balances, writing the log, adding names and counting their use, and filling the
 * lists of names. Writers report the table they changed with touch(). When the database signals a
 * commit, onCommitted refills the lists that depend on the tables it names, so a writer that skips
 * touch() can leave a list stale. List_Add stores the balance it finds, so a caller that wants the
 * balance after a move calls AccountUp or AccountDown first.
 */
#include "core/TfrmDM.h"

#include "BuildSettings.h"
#include "core/QuickCode.h"
#include "core/BackupRestore.h"
#include "core/DbError.h"
#include "core/NameMatches.h"
#include "core/ProgramFolder.h"
#include "core/Schema.h"
#include "core/ValidationError.h"

namespace orvalo {

namespace {

// Where the names of one LookupKind are stored and how names() filters and sorts them.
struct KindInfo
{
    const char *table;
    const char *nameColumn;
    bool hasState;     // only enabled rows, ordered by any ListOrder code
    // Rows belong to a book: only the open book's are listed, in the ListOrder order.
    bool bookScoped;
};

// Indexed by the value of LookupKind, and onCommitted casts the index back, so the rows must keep
// the order of the enum. A kind with a state must also be book scoped, because names() binds the
// state as the second parameter, after the book.
constexpr KindInfo Kinds[LookupKindCount] = {
    {"SAccount", "AName", true, true},
    {"InD", "IName", true, true},
    {"OutD", "OName", true, true},
    {"TD", "TName", true, true},
    {"PD", "PName", true, true},
    {"SFamily", "FName", false, true},
    {"SBook", "BName", false, false},
    {"SAType", "theName", false, false},
    {"UList", "theType", false, false},
};

const KindInfo &info(LookupKind kind)
{
    return Kinds[static_cast<int>(kind)];
}

// The state new names and accounts start with, and the one names() asks for.
const QString Enabled = QStringLiteral("启用");

} // namespace

TfrmDM::TfrmDM(RunTimeValues &values, QObject *parent) : QObject(parent), m_values(values)
{
    connect(&m_db, &Database::committed, this, &TfrmDM::onCommitted);
}

TfrmDM::~TfrmDM() = default;

void TfrmDM::openDatabase(const QString &path)
{
    m_db.open(path, QString::fromUtf8(build::DatabasePassword));
    // When the version is refused, or the copy or the upgrade fails, the file is closed again
    // before the error goes on, so no database of the wrong shape stays open.
    try {
        const int version = m_db.userVersion();
        if (version > Schema::version())
            throw DbError("the book database is of a newer version of the program");
        // The copy is made before the upgrade, and a copy that throws stops the upgrade. The
        // version read here only decides whether to start; upgrade() reads it again inside its own
        // transaction.
        if (version >= 1 && version < Schema::version()) {
            // An older file is kept as it was before its first upgrade, beside the other kept copies.
            BackupRestore::keepCopy(m_db, ProgramFolder::ofDatabase(path).backupFolder());
            Schema::upgrade(m_db);
        }
    } catch (...) {
        m_db.close();
        throw;
    }
}

void TfrmDM::myShow(bool visible)
{
    Q_EMIT bookMenusVisible(visible);
}

QString TfrmDM::myRetID(const QString &table)
{
    // A table name cannot be a bound parameter, so it is checked before it goes into the SQL text.
    // The same holds for the other methods that take table or column names.
    Schema::requireColumn(table, QStringLiteral("ID"));
    // The highest ID of the whole table, not only of the open book.
    return m_db.scalarText(QStringLiteral("SELECT max(ID) FROM %1").arg(table));
}

Money TfrmDM::RetAMoney(const QString &account)
{
    const auto units = m_db.scalarInt(
        QStringLiteral("SELECT AMoney FROM SAccount WHERE BName = ? AND AName = ?"), book(), account);
    // A missing account reads as 0 here; AccountUp is the one that reports it, when its update
    // changes no row.
    return Money::fromUnits(units.value_or(0));
}

void TfrmDM::AccountUp(Money amount, const QString &account)
{
    // Refused before anything moves; the money columns' CHECK stops any writer that slips past.
    if (!Money::checkedAdd(RetAMoney(account), amount))
        throw ValidationError(QStringLiteral("amount"), Money::outOfRangeMessage());
    // SQL adds to the stored balance, so the balance read above serves only the range check and is
    // never written back.
    m_db.run(QStringLiteral("UPDATE SAccount SET AMoney = AMoney + ? WHERE BName = ? AND AName = ?"),
             amount, book(), account);
    // A move on an account that is not there would be lost; callers create it first.
    if (m_db.changes() == 0)
        throw DbError("no account " + account.toStdString() + " in book " + book().toStdString());
    m_db.touch(QStringLiteral("SAccount"));
}

void TfrmDM::AccountDown(Money amount, const QString &account)
{
    // Negating can overflow as well: the lowest 64-bit value has no positive counterpart. So it is
    // a checked subtraction from zero.
    const auto negated = Money::checkedSubtract(Money(), amount);
    if (!negated)
        throw ValidationError(QStringLiteral("amount"), Money::outOfRangeMessage());
    AccountUp(*negated, account);
}

qint64 TfrmDM::List_Add(const LogEntry &e)
{
    // The balance is copied into the log row as it stands now, and later moves do not change it.
    const Money balance = RetAMoney(e.account);
    m_db.run(QStringLiteral("INSERT INTO UList (theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, "
                            "BName, theT, theID, theE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             e.date, e.type, e.remark, e.in, e.out, e.account, balance, e.member, book(), e.sourceTable,
             e.sourceId, e.event);
    m_db.touch(QStringLiteral("UList"));
    return m_db.lastInsertId();
}

void TfrmDM::myCountUp(const QString &table, const QString &nameColumn, const QString &name)
{
    // theCount is what orderTerms sorts by for the codes 1 and 3.
    Schema::requireColumn(table, nameColumn);
    // Limited to the open book: a posting in one book must not reorder another book's lists.
    m_db.run(QStringLiteral("UPDATE %1 SET theCount = theCount + 1 WHERE BName = ? AND %2 = ?")
                 .arg(table, nameColumn),
             book(), name);
    m_db.touch(table);
}

void TfrmDM::myState(const QString &table, const QString &state, qint64 id)
{
    Schema::requireColumn(table, QStringLiteral("theState"));
    // The ID alone names the row, so the open book plays no part.
    m_db.run(QStringLiteral("UPDATE %1 SET theState = ? WHERE ID = ?").arg(table), state, id);
    m_db.touch(table);
}

void TfrmDM::mySaveNew(const QString &table, const QString &nameColumn, const QString &name)
{
    Schema::requireColumn(table, nameColumn);
    // Case is ignored, so "cash" is not added beside "Cash". A row that is there but not enabled
    // also counts as existing, and it stays as it is.
    const auto exists = m_db.scalarInt(
        QStringLiteral("SELECT 1 FROM %1 WHERE BName = ? AND %2 = ? COLLATE NOCASE LIMIT 1").arg(table, nameColumn),
        book(), name);
    if (exists)
        return;
    m_db.run(QStringLiteral("INSERT INTO %1 (%2, BName, theState, theCount, thePY) VALUES (?, ?, ?, 0, ?)")
                 .arg(table, nameColumn),
             name, book(), Enabled, quickCode(name));
    m_db.touch(table);
}

QString TfrmDM::spelling(const QString &table, const QString &nameColumn, const QString &name)
{
    // With "cash" (ID 1) and "Cash" (ID 2) stored, asking for "Cash" gives "Cash", since the
    // comparison yields 1 and sorts first. Asking for "CASH" matches neither exactly and gives
    // "cash", the lower ID.
    Schema::requireColumn(table, nameColumn);
    // An exact match wins over a case variant an older book may already hold.
    const QString stored = m_db.scalarText(
        QStringLiteral("SELECT %2 FROM %1 WHERE BName = ? AND %2 = ? COLLATE NOCASE ORDER BY %2 = ? DESC, ID LIMIT 1")
            .arg(table, nameColumn),
        book(), name, name);
    // An unknown name comes back as typed, ready to be stored.
    return stored.isEmpty() ? name : stored;
}

bool TfrmDM::sameName(const QString &a, const QString &b)
{
    // Equal sizes also keep b[i] in range in the loop below.
    if (a.size() != b.size())
        return false;
    // Only A to Z are folded, as SQLite's NOCASE does, so this agrees with the lookups in SQL: "A"
    // equals "a", but "É" and "é" differ.
    auto fold = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// Members carry no state or count, so mySaveNew, which fills both, does not serve here.
void TfrmDM::NewFamily(const QString &member)
{
    const auto exists = m_db.scalarInt(
        QStringLiteral("SELECT 1 FROM SFamily WHERE BName = ? AND FName = ? COLLATE NOCASE LIMIT 1"), book(), member);
    if (exists)
        return;
    m_db.run(QStringLiteral("INSERT INTO SFamily (FName, BName, thePY, theGX, BirDate, Remark) "
                            "VALUES (?, ?, ?, '', '', '')"),
             member, book(), quickCode(member));
    m_db.touch(QStringLiteral("SFamily"));
}

void TfrmDM::NewAccount(const QString &account, const QString &member)
{
    // An account that exists keeps its member, even when another one is given.
    const auto exists = m_db.scalarInt(
        QStringLiteral("SELECT 1 FROM SAccount WHERE BName = ? AND AName = ? COLLATE NOCASE LIMIT 1"), book(), account);
    if (exists)
        return;
    // A new account starts enabled, with a balance of 0; money reaches it through AccountUp.
    m_db.run(QStringLiteral("INSERT INTO SAccount (AName, BName, thePY, theState, theCount, Remark, AMoney, "
                            "theType, FName) VALUES (?, ?, ?, ?, 0, '', 0, ?, ?)"),
             account, book(), quickCode(account), Enabled, QStringLiteral("现金"), member);
    m_db.touch(QStringLiteral("SAccount"));
}

Money TfrmDM::myRetMMoney(const QString &table, const QString &member, const QString &moneyColumn,
                          const QString &dateColumn)
{
    Schema::requireColumn(table, moneyColumn);
    Schema::requireColumn(table, dateColumn);
    // A range on the date text uses the (book, member, date) index, unlike substr().
    const QString month = m_values.currentMonth();
    // "~" sorts after digits and the hyphen, so for the month 2024-05 the range takes in
    // 2024-05-31 and stops before 2024-06-01.
    const auto sum = m_db.scalarInt(
        QStringLiteral("SELECT sum(%1) FROM %2 WHERE BName = ? AND FName = ? AND %3 >= ? AND %3 < ?")
            .arg(moneyColumn, table, dateColumn),
        book(), member, month, month + QStringLiteral("~"));
    // The sum over no rows is NULL, which counts as 0.
    return Money::fromUnits(sum.value_or(0));
}

std::optional<QString> TfrmDM::mySelectCom(const QString &text, const QString &nameColumn, const QString &table)
{
    const QStringList names = matchingNames(*this, text, nameColumn, table, 2);
    // No match and several matches both give nothing, so an ambiguous text is never completed to
    // the first name that fits.
    if (names.size() != 1)
        return std::nullopt;
    return names.first();
}

QString TfrmDM::orderClause(const QString &listOrder, const QString &nameColumn, bool hasCount)
{
    return QStringLiteral(" ORDER BY ") + orderTerms(listOrder, nameColumn, hasCount);
}

QString TfrmDM::orderTerms(const QString &listOrder, const QString &nameColumn, bool hasCount)
{
    // Without an order code the rows come in the order they were added.
    if (listOrder == QLatin1String("2"))
        return QStringLiteral("%1 COLLATE PINYIN, ID").arg(nameColumn);
    // PINYIN is not one of SQLite's built-in collations; the connection has to register it before
    // these queries can run.
    if (listOrder == QLatin1String("4"))
        return QStringLiteral("%1 COLLATE PINYIN DESC, ID DESC").arg(nameColumn);
    // The codes 1 and 3 need a theCount column. For a table without one they fall through to the
    // ID order, instead of failing in SQL.
    if (hasCount && listOrder == QLatin1String("1"))
        return QStringLiteral("theCount");
    if (hasCount && listOrder == QLatin1String("3"))
        return QStringLiteral("theCount DESC");
    return QStringLiteral("ID");
}

QStringList TfrmDM::names(LookupKind kind)
{
    const KindInfo &k = info(kind);
    const QString table = QLatin1String(k.table);
    const QString column = QLatin1String(k.nameColumn);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(column, table);
    // Each round looks up the smallest type above the last one. With A, A and C in the log it
    // finds A, then C, then NULL, which ends the recursion and is filtered out.
    if (kind == LookupKind::MovementKinds) {
        // Every distinct type in order, one index seek each instead of a walk over the whole log.
        sql = QStringLiteral("WITH RECURSIVE t(v) AS (SELECT min(theType) FROM UList UNION ALL "
                             "SELECT (SELECT min(theType) FROM UList WHERE theType > t.v) FROM t WHERE t.v IS NOT NULL) "
                             "SELECT v FROM t WHERE v IS NOT NULL");
    } else {
        // The book's placeholder comes before the state's; the binds below use 1 and 2 to match.
        if (k.bookScoped)
            sql += QStringLiteral(" WHERE BName = ?");
        if (k.hasState)
            sql += QStringLiteral(" AND theState = ?");
        if (k.bookScoped)
            sql += orderClause(m_values.ListOrder, column, k.hasState);
        else
            sql += kind == LookupKind::Books ? QStringLiteral(" ORDER BY ID") : QStringLiteral(" ORDER BY rowid");
    }
    Statement st = m_db.prepare(sql);
    // Both flags are off for the movement kinds, whose query has no parameters.
    if (k.bookScoped)
        st.bind(1, book());
    if (k.hasState)
        st.bind(2, Enabled);
    QStringList result;
    while (st.next())
        result << st.text(0);
    return result;
}

QStringListModel *TfrmDM::lookup(LookupKind kind)
{
    // The model is made at the first request and is empty until refill() runs. It belongs to this
    // object, and later calls give the same one, so a box bound to it follows every refill.
    auto &model = m_models[static_cast<int>(kind)];
    if (!model)
        model = std::make_unique<QStringListModel>();
    return model.get();
}

void TfrmDM::refill(LookupKind kind)
{
    lookup(kind)->setStringList(names(kind));
}

QStringListModel *TfrmDM::refilled(LookupKind kind)
{
    refill(kind);
    return lookup(kind);
}

std::optional<DefaultItems> TfrmDM::storedDefaultItems(const QString &book)
{
    // Two rows are enough to tell a single row from several.
    Statement st = m_db.prepare(
        QStringLiteral("SELECT FName, AName, IName, OName, TName, PName, D_I, D_O, D_C, D_B, D_D, D_T, TX_M, TX_T "
                       "FROM SMRX WHERE BName = ? LIMIT 2"));
    st.bind(1, book);
    if (!st.next())
        return std::nullopt;
    DefaultItems d;
    // Both arrays of pointers follow the order of the SELECT: the names are columns 0 to 5, the
    // switches 6 to 13. A column added to the query must be added at the same place here.
    QString *names[] = {&d.FName, &d.AName, &d.IName, &d.OName, &d.TName, &d.PName};
    for (int i = 0; i < 6; ++i)
        *names[i] = st.text(i);
    bool *switches[] = {&d.D_I, &d.D_O, &d.D_C, &d.D_B, &d.D_D, &d.D_T, &d.TX_M, &d.TX_T};
    for (int i = 0; i < 8; ++i)
        *switches[i] = st.integer(6 + i) != 0; // Yes may be stored as 1 or -1
    if (st.next()) // only a single row is taken as the defaults
        return std::nullopt;
    return d;
}

void TfrmDM::onCommitted(const QStringList &tables)
{
    // A rename rewrites the stored default items; the open book's copy follows, or the next
    // posting would bring the old name back.
    if (tables.contains(QLatin1String("SMRX")) && m_values.hasBook()) {
        // Without exactly one stored row, the values in use stay as they are.
        if (const auto stored = storedDefaultItems(m_values.CurrentBook))
            m_values.DefaultItems = *stored;
    }
    // Every box bound to a kind follows the rows of its table.
    for (int i = 0; i < LookupKindCount; ++i) {
        // Only kinds whose list was asked for have a model; the others cost no query. A commit
        // that names UList, for example, refills the movement kinds if they are shown.
        if (m_models[i] && tables.contains(QLatin1String(Kinds[i].table)))
            refill(static_cast<LookupKind>(i));
    }
}

} // namespace orvalo
