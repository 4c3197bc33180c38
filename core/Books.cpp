/*
 * Keeps the books of a database: a book is its SBook row plus the rows of other tables that carry
 * its name in BName, so creating, renaming and deleting one means working through a series of
 * tables. Opening runs verify, then rehashLegacy, then setValues, which fills the run-time values
 * shared through TfrmDM. The insert helpers open no transaction themselves; createFirstBook and
 * createBook check the request first and then call them inside one. Password writes end in
 * storePasswordHash, which works on CurrentBook, and both it and rename record a sync op that
 * other devices replay.
 */
#include "core/Books.h"

#include "core/BookOps.h"
#include "core/PasswordHash.h"
#include "core/QuickCode.h"
#include "core/Schema.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/UserSecretBox.h"
#include "core/ValidationError.h"
#include "sync/journal/SyncOpScope.h"

#include <utility>

namespace orvalo {

namespace {

const QString BookMissing = QStringLiteral("请选择 账簿名称！");
const QString BookNameLabel = QStringLiteral("账簿名称");
const QString PasswordLabel = QStringLiteral("密码");

// Tables a book's rows are deleted from, in this order, before its SBook row.
const char *const DeleteOrder[] = {"InD", "OutD", "SAccount", "InTable", "OutTable", "ChangeT", "Borrow", "TD",
                                   "TTable", "UPlan", "UList", "SFamily", "Debt", "BList", "BorrowR", "DebtR",
                                   "DList", "PD", "SMRB", "SMRX", "TList", "TTableR", "UWarn",
                                   "SBillAccount", "SBillRule", "UBill", "URefund", "UBillOrder", "UStatement",
                                   "SStatementMap", "SyncBook"};

// Tables whose BName a rename rewrites, in this order.
const char *const RenameOrder[] = {"BList", "Borrow", "BorrowR", "ChangeT", "Debt", "DebtR", "DList", "InD",
                                   "InTable", "OutD", "OutTable", "PD", "SAccount", "SBook", "SFamily", "SMRB",
                                   "SMRX", "TD", "TList", "TTable", "TTableR", "UList", "UPlan", "UWarn",
                                   "SBillAccount", "SBillRule", "UBill", "URefund", "UBillOrder", "UStatement",
                                   "SStatementMap", "SyncBook"};

// The book an op is recorded for, open while it lives: a book renamed need not be the open one.
class OpenFor
{
public:
    // std::exchange puts the given book into CurrentBook and hands back the previous one in a
    // single step, so the destructor has it to restore.
    OpenFor(RunTimeValues &values, QString book) : m_values(values), m_open(std::exchange(values.CurrentBook, std::move(book))) {}
    // Restoring in the destructor also covers leaving the scope by an exception, so a refused
    // write does not leave another book open.
    ~OpenFor() { m_values.CurrentBook = m_open; }
    OpenFor(const OpenFor &) = delete;
    OpenFor &operator=(const OpenFor &) = delete;

private:
    // Held by reference, so the run-time values must outlive this object.
    RunTimeValues &m_values;
    QString m_open;
};

// Gives 0 when no book has that name.
qint64 bookRow(Database &db, const QString &book)
{
    return db.scalarInt(QStringLiteral("SELECT ID FROM SBook WHERE BName = ?"), book).value_or(0);
}

} // namespace

// Built once on first use; the returned reference stays valid for the rest of the program.
// insertDefaults writes the names in the order listed here.
const QStringList &Books::defaultIncomeCategories()
{
    static const QStringList names = {"工资", "奖金", "补助津贴", "中奖奖金", "稿费版税收入", "赡养费", "亲属赠予金",
                                      "经营所得", "分红", "利息收入", "出卖实物财产", "租赁所得", "其他收入", "网银"};
    return names;
}

const QStringList &Books::defaultExpenseCategories()
{
    static const QStringList names = {
        "食品", "水费", "电费", "煤气费", "烟酒饮料", "衣服", "鞋帽", "日常用品", "房租", "其他日常杂项",
        "医疗药品费", "保健费", "电话费", "手机费", "上网费", "邮寄费", "学杂费", "培训费", "书籍及音像",
        "订阅报章杂志", "外出就餐", "旅游度假", "娱乐费", "公共汽车费", "汽油费", "养路费", "年检费",
        "汽车维护费", "停车过路费", "房屋维修", "电器维修", "家具维修", "赡养费", "抚养费", "慈善捐款",
        "礼品礼金", "福利彩票", "购买家电", "购买家具", "购买数码产品", "购买通讯产品", "购买收藏品",
        "赎回典当物品", "利息支出", "交纳保费", "按揭还款", "额外付款", "银行手续费", "其他支出", "网银"};
    return names;
}

const QStringList &Books::defaultInvestmentCategories()
{
    static const QStringList names = {"股票", "基金", "国债", "保险", "房产", "外汇", "期货", "贵金属", "其他投资"};
    return names;
}

// The order comes from ID and not from BDate, so books with the same BDate still come out in a
// fixed order.
QList<Books::Row> Books::newestFirst()
{
    QList<Row> rows;
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT BName, BDate, Remark FROM SBook ORDER BY ID DESC"));
    while (st.next())
        rows << Row{st.text(0), st.text(1), st.text(2)};
    return rows;
}

QStringList Books::names()
{
    QStringList result;
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT BName FROM SBook ORDER BY ID"));
    while (st.next())
        result << st.text(0);
    return result;
}

int Books::count()
{
    return int(m_dm.db().scalarInt(QStringLiteral("SELECT count(*) FROM SBook")).value_or(0));
}

// With three books the proposal is "我家账簿3". It is only a suggestion: checkNewBook still decides
// whether the name is free.
QString Books::proposedName()
{
    const int n = count();
    return n == 0 ? QStringLiteral("我家账簿") : QStringLiteral("我家账簿%1").arg(n);
}

// Runs before the callers start their transaction, so refused input has written nothing. The first
// failing test decides which message and field the form gets.
void Books::checkNewBook(const NewBookRequest &request)
{
    if (request.password != request.confirm)
        throw ValidationError{QStringLiteral("password"), QStringLiteral("新密码与确认密码不一致！")};
    // A longer password could be stored but never typed into the open-book box.
    TextLimits::requireAtMost(request.password, TextLimits::Password, QStringLiteral("password"), PasswordLabel);
    if (TextLimits::isBlank(request.name))
        throw ValidationError{QStringLiteral("name"), QStringLiteral("账簿名称 不能为空！")};
    TextLimits::requireAtMost(request.name, TextLimits::Name, QStringLiteral("name"), BookNameLabel);
    TextLimits::requireAtMost(request.remark, TextLimits::BookRemark, QStringLiteral("remark"), QStringLiteral("描述"));
    // The optional has a value only when a row came back, so finding any row at all is the test
    // for a duplicate.
    if (m_dm.db().scalarInt(QStringLiteral("SELECT 1 FROM SBook WHERE BName = ?"), request.name))
        throw ValidationError{QStringLiteral("name"), QStringLiteral("账簿名称 重复，请重新录入！")};
}

// The 5 and 3 go into thePX and theJZPX, which verify reads back as text: a new book therefore
// opens with ListOrder "5" and EntryOrder "3".
void Books::insertBook(const NewBookRequest &request)
{
    m_dm.db().run(QStringLiteral("INSERT INTO SBook (BName, BPass, BDate, Remark, thePX, theJZPX) "
                                 "VALUES (?, ?, ?, ?, 5, 3)"),
                  request.name, PasswordHash::hash(request.password), m_dm.values().TodayText, request.remark);
    m_dm.db().touch(QStringLiteral("SBook"));
}

// Table and column names cannot be bound as parameters and are put into the SQL text, so
// requireColumn checks them before the statement is built.
void Books::insertDefaults(const QString &book, const QString &table, const QString &nameColumn,
                           const QStringList &defaults)
{
    Schema::requireColumn(table, nameColumn);
    Statement st = m_dm.db().prepare(
        QStringLiteral("INSERT INTO %1 (%2, thePY, BName, Remark, theState, theCount) VALUES (?, ?, ?, '', ?, 0)")
            .arg(table, nameColumn));
    // One prepared statement serves all names. The reset after each run is what allows the next
    // bindAll; quickCode derives thePY from the name itself.
    for (const QString &name : defaults) {
        st.bindAll(name, quickCode(name), book, QStringLiteral("启用"));
        st.run();
        st.reset();
    }
    m_dm.db().touch(table);
}

// Empty falls through both branches and writes nothing. Defaults with an empty list, as createBook
// passes for family, accounts and contacts, adds no rows either.
void Books::copyGroup(const QString &book, const CopyGroup &group, const QString &table, const QString &columns,
                      const QString &nameColumn, const QStringList &defaults)
{
    if (group.choice == CopyGroup::Defaults) {
        insertDefaults(book, table, nameColumn, defaults);
    } else if (group.choice == CopyGroup::FromBook) {
        Schema::requireColumn(table);
        // The same column list fills the INSERT and the SELECT, so the values match by position.
        // ID is not among the columns, so copied rows get IDs of their own, and ORDER BY ID
        // inserts them in the source's order. The first parameter is the new book, the second the
        // source; swapping them would copy in the wrong direction.
        m_dm.db().run(QStringLiteral("INSERT INTO %1 (BName, %2) SELECT ?, %2 FROM %1 WHERE BName = ? ORDER BY ID")
                          .arg(table, columns),
                      book, group.fromBook);
        m_dm.db().touch(table);
    }
}

// Must run after the accounts are copied, because theID takes the ID of the new book's own
// SAccount row. An account copied with 1500 gets a row with theIn 1500, theOut 0 and AMoney 1500;
// one with -200 gets theIn -200, so in minus out still equals the balance. Accounts at zero get no
// row.
void Books::logOpeningBalances(const QString &book)
{
    // Copied balances enter the new book's log as "开户" rows, as an account created by hand does,
    // so the new book's balances and log agree from the start.
    m_dm.db().run(QStringLiteral("INSERT INTO UList (theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, "
                                 "BName, theT, theID, theE) "
                                 "SELECT ?1, '开户', Remark, AMoney, 0, AName, AMoney, FName, BName, 'SAccount', ID, '新增' "
                                 "FROM SAccount WHERE BName = ?2 AND AMoney <> 0 ORDER BY ID"),
                  m_dm.values().TodayText, book);
    m_dm.db().touch(QStringLiteral("UList"));
}

// BPassKG 0 with an empty BPass means no password is remembered, so remembered() returns none for
// this book until open() stores one.
void Books::insertDefaultItemsRow(const QString &book)
{
    m_dm.db().run(QStringLiteral("INSERT INTO SMRX (BName, BPass, BPassKG, D_I, D_O, D_C, D_B, D_D, D_T, TX_M, TX_T) "
                                 "VALUES (?, '', 0, 0, 0, 0, 0, 0, 0, 1, 0)"),
                  book);
    m_dm.db().touch(QStringLiteral("SMRX"));
}

void Books::createFirstBook(const NewBookRequest &request, bool incomeDefaults, bool expenseDefaults,
                            bool investmentDefaults)
{
    checkNewBook(request);
    Transaction tx(m_dm.db());
    insertBook(request);
    if (incomeDefaults)
        insertDefaults(request.name, QStringLiteral("InD"), QStringLiteral("IName"), defaultIncomeCategories());
    if (expenseDefaults)
        insertDefaults(request.name, QStringLiteral("OutD"), QStringLiteral("OName"), defaultExpenseCategories());
    if (investmentDefaults)
        insertDefaults(request.name, QStringLiteral("TD"), QStringLiteral("TName"), defaultInvestmentCategories());
    insertDefaultItemsRow(request.name);
    tx.commit();
    // Set only after the commit, so a creation that fails leaves CurrentBook as it was.
    m_dm.values().CurrentBook = request.name;
}

// Unlike createFirstBook, this leaves CurrentBook alone: the new book is created but not opened.
void Books::createBook(const NewBookRequest &request, const CopyOptions &options)
{
    checkNewBook(request);
    // Each group is paired with the field name its error carries, so the form can point at the
    // list whose source book is missing.
    const std::pair<const CopyGroup *, const char *> groups[] = {
        {&options.income, "income"}, {&options.expense, "expense"}, {&options.investment, "investment"},
        {&options.family, "family"}, {&options.accounts, "accounts"}, {&options.contacts, "contacts"},
    };
    for (const auto &[group, field] : groups)
        if (group->choice == CopyGroup::FromBook && group->fromBook.isEmpty())
            throw ValidationError{QLatin1String(field), BookMissing};

    const QString book = request.name;
    Transaction tx(m_dm.db());
    insertBook(request);
    copyGroup(book, options.income, "InD", "IName, thePY, Remark, theState, theCount", "IName",
              defaultIncomeCategories());
    copyGroup(book, options.expense, "OutD", "OName, thePY, Remark, theState, theCount", "OName",
              defaultExpenseCategories());
    copyGroup(book, options.investment, "TD", "TName, thePY, Remark, theState, theCount", "TName",
              defaultInvestmentCategories());
    copyGroup(book, options.family, "SFamily", "FName, thePY, Remark, theGX, BirDate", "FName", {});
    // AMoney is copied along with the accounts, which is why logOpeningBalances has to follow for
    // this group when it comes from another book.
    copyGroup(book, options.accounts, "SAccount", "AName, thePY, AMoney, Remark, theState, theCount, theType, FName",
              "AName", {});
    copyGroup(book, options.contacts, "PD", "PName, thePY, Remark, theState, theCount", "PName", {});
    if (options.accounts.choice == CopyGroup::FromBook)
        logOpeningBalances(book);
    insertDefaultItemsRow(book);
    tx.commit();
}

// Anything but exactly one SMRB row counts as nothing remembered. A book can be remembered without
// its password: then book is set and password stays empty.
std::optional<Books::Remembered> Books::remembered()
{
    Database &db = m_dm.db();
    if (db.scalarInt(QStringLiteral("SELECT count(*) FROM SMRB")).value_or(0) != 1)
        return std::nullopt;
    Remembered result;
    result.book = db.scalarText(QStringLiteral("SELECT BName FROM SMRB"));
    Statement st = db.prepare(QStringLiteral("SELECT BPassKG, BPass FROM SMRX WHERE BName = ? ORDER BY ID LIMIT 1"));
    st.bind(1, result.book);
    if (st.next() && st.integer(0) == 1) {
        const QString stored = st.text(1);
        // A plain value from an earlier version is used once; opening stores it sealed.
        result.password = UserSecretBox::isSealed(stored) ? UserSecretBox::unseal(stored) : std::optional(stored);
    }
    return result;
}

// An unknown book and a wrong password give the same message, and both empty CurrentBook. An empty
// book name or an overlong password is refused earlier and leaves CurrentBook unchanged.
Books::Entry Books::verify(const QString &book, const QString &password)
{
    if (book.isEmpty())
        throw ValidationError{QStringLiteral("book"), QStringLiteral("请选择 账簿！如果没有账簿，请退出后新建账簿。")};
    TextLimits::requireAtMost(password, TextLimits::Password, QStringLiteral("password"), PasswordLabel);
    Statement st = m_dm.db().prepare(QStringLiteral("SELECT BPass, thePX, theJZPX FROM SBook WHERE BName = ?"));
    st.bind(1, book);
    const bool found = st.next();
    const PasswordHash::Check check = found ? PasswordHash::check(st.text(0), password) : PasswordHash::Check::Mismatch;
    if (check == PasswordHash::Check::Mismatch) {
        m_dm.values().CurrentBook.clear();
        throw ValidationError{QStringLiteral("password"), QStringLiteral("密码错误，请重新录入！")};
    }
    // The statement still stands on the row found above, so the two sort settings come from the
    // same read as the password. legacyPlain tells rehashLegacy that the stored value matched as
    // plain text.
    return {book, QString::number(st.integer(1)), QString::number(st.integer(2)),
            check == PasswordHash::Check::MatchLegacyPlain};
}

void Books::rehashLegacy(const Entry &entry, const QString &password)
{
    // In a synced book this is a password change like any other: its op carries the new hash.
    if (entry.legacyPlain) {
        // storePasswordHash writes to CurrentBook, and setValues has not run yet at this point, so
        // the book being opened has to be put there for the duration of the call.
        const OpenFor opened(m_dm.values(), entry.book);
        storePasswordHash(PasswordHash::hash(password));
    }
}

// Called last by both enter and open, once the password has been accepted and the writes are done.
void Books::setValues(const Entry &entry)
{
    RunTimeValues &values = m_dm.values();
    values.CurrentBook = entry.book;
    values.ListOrder = entry.listOrder;
    values.EntryOrder = entry.entryOrder;
    if (const auto stored = m_dm.storedDefaultItems(entry.book))
        m_dm.values().DefaultItems = *stored;
}

// Not purely a read: a password still stored as plain text is replaced by its hash here too.
void Books::enter(const QString &book, const QString &password)
{
    const Entry entry = verify(book, password);
    rehashLegacy(entry, password);
    setValues(entry);
}

// All writes, including the rehash, share one transaction. storePasswordHash starts its own
// Transaction inside this one, so nesting has to keep working.
void Books::open(const QString &book, const QString &password, bool rememberBook, bool rememberPassword)
{
    const Entry entry = verify(book, password);
    Database &db = m_dm.db();
    Transaction tx(db);
    rehashLegacy(entry, password);
    // Clearing the table before the optional insert leaves one row or none, which is what
    // remembered() relies on when it asks for a count of exactly 1.
    db.run(QStringLiteral("DELETE FROM SMRB"));
    if (rememberBook)
        db.run(QStringLiteral("INSERT INTO SMRB (BName) VALUES (?)"), book);
    // The updates below change nothing when the book has no SMRX row, so a missing one is added
    // first.
    if (!db.scalarInt(QStringLiteral("SELECT 1 FROM SMRX WHERE BName = ?"), book))
        db.run(QStringLiteral("INSERT INTO SMRX (BName, BPass, BPassKG) VALUES (?, '', 0)"), book);
    if (rememberPassword)
        db.run(QStringLiteral("UPDATE SMRX SET BPass = ?, BPassKG = 1 WHERE BName = ?"), UserSecretBox::seal(password),
               book);
    else
        db.run(QStringLiteral("UPDATE SMRX SET BPass = '', BPassKG = 0 WHERE BName = ?"), book);
    db.touch(QStringLiteral("SBook"));
    db.touch(QStringLiteral("SMRB"));
    db.touch(QStringLiteral("SMRX"));
    tx.commit();
    // After the commit, so if a write fails the run-time values are not switched to this book.
    setValues(entry);
}

// An empty name is ignored silently, while the open book is refused with a message.
void Books::deleteBook(const QString &name)
{
    if (name.isEmpty())
        return;
    if (name == m_dm.values().CurrentBook)
        throw ValidationError{QStringLiteral("book"), QStringLiteral("不能删除当前打开账簿！")};
    Database &db = m_dm.db();
    Transaction tx(db);
    // The synced book deleted here is this device leaving the household: no op travels, so no other
    // device's book is deleted; its journal, snapshot and GID map go with it, as its rows do.
    Statement synced = db.prepare(QStringLiteral("SELECT theGID FROM SyncBook WHERE BName = ?"));
    synced.bind(1, name);
    if (synced.next()) {
        // Read now because the SyncBook row that holds it is deleted in the DeleteOrder loop
        // below.
        const QByteArray gid = synced.bytes(0);
        // SyncIdMap has to be cleaned before the book's rows go: the subquery finds the entries
        // through the GIDs those rows still carry. Deleted afterwards, it would match nothing and
        // the entries would remain.
        for (const QString &table : Schema::replicatedTables())
            db.run(QStringLiteral("DELETE FROM SyncIdMap WHERE theGID IN (SELECT GID FROM %1 WHERE BName = ? AND GID IS NOT NULL)")
                       .arg(table),
                   name);
        // These two tables know the book by its GID in theBook, not by BName, so they are not part
        // of DeleteOrder.
        for (const char *table : {"SyncOp", "SyncSnapshot"}) {
            db.run(QStringLiteral("DELETE FROM %1 WHERE theBook = ?").arg(QLatin1String(table)), gid);
            db.touch(QLatin1String(table));
        }
        db.touch(QStringLiteral("SyncIdMap"));
    }
    Schema::deleteBookAggregates(db, name);
    for (const char *table : DeleteOrder) {
        Schema::requireColumn(QLatin1String(table), QStringLiteral("BName"));
        db.run(QStringLiteral("DELETE FROM %1 WHERE BName = ?").arg(QLatin1String(table)), name);
        db.touch(QLatin1String(table));
    }
    db.run(QStringLiteral("DELETE FROM SBook WHERE BName = ?"), name);
    db.touch(QStringLiteral("SBook"));
    tx.commit();
}

void Books::rename(const QString &oldName, const QString &newName)
{
    if (TextLimits::isBlank(newName))
        throw ValidationError{QStringLiteral("name"), QStringLiteral("账簿名称 不能为空！")};
    TextLimits::requireAtMost(newName, TextLimits::Name, QStringLiteral("name"), BookNameLabel);
    // Tested before the lookup below, which would find the book itself and report its unchanged
    // name as already taken.
    if (newName == oldName)
        throw ValidationError{QStringLiteral("name"), QStringLiteral("账簿名称 不能和以前一样！")};
    Database &db = m_dm.db();
    if (db.scalarInt(QStringLiteral("SELECT 1 FROM SBook WHERE BName = ?"), newName))
        throw ValidationError{QStringLiteral("name"), QStringLiteral("账簿名称 已经存在！")};
    Transaction tx(db);
    {
        // Stored while the book still has its old name, which is how the journal finds it.
        const OpenFor renamed(m_dm.values(), oldName);
        sync::SyncOpScope op(m_dm, QLatin1String(BookOps::Rename));
        if (op.active())
            op.edited(QStringLiteral("SBook"), bookRow(db, oldName));
        // The op carries both names, but BookOps::applyRename reads only "name" and renames
        // whatever the replaying device's own open book is called.
        op.finish([&] { return QCborMap{{QStringLiteral("was"), oldName}, {QStringLiteral("name"), newName}}; });
    }
    // SBook is itself in RenameOrder, so the book's row and the rows that refer to it change
    // within one transaction. A new table with a BName column must be added here and to
    // DeleteOrder, or its rows would keep the old name or outlive the book.
    for (const char *table : RenameOrder) {
        Schema::requireColumn(QLatin1String(table), QStringLiteral("BName"));
        db.run(QStringLiteral("UPDATE %1 SET BName = ? WHERE BName = ?").arg(QLatin1String(table)), newName, oldName);
        db.touch(QLatin1String(table));
    }
    Schema::renameBookAggregates(db, oldName, newName);
    tx.commit();
}

void Books::changePassword(const QString &oldPassword, const QString &newPassword, const QString &confirm)
{
    Database &db = m_dm.db();
    const QString book = m_dm.values().CurrentBook;
    const QString stored = db.scalarText(QStringLiteral("SELECT BPass FROM SBook WHERE BName = ?"), book);
    // Only Mismatch is refused, so a password still stored as plain text is accepted as the old
    // one and replaced by a hash below.
    if (book.isEmpty() || PasswordHash::check(stored, oldPassword) == PasswordHash::Check::Mismatch)
        throw ValidationError{QStringLiteral("old"), QStringLiteral("原密码错误！")};
    TextLimits::requireAtMost(newPassword, TextLimits::Password, QStringLiteral("new"), PasswordLabel);
    if (newPassword != confirm)
        throw ValidationError{QStringLiteral("confirm"), QStringLiteral("新密码与确认密码不一致！")};
    storePasswordHash(PasswordHash::hash(newPassword));
}

void Books::storePasswordHash(const QString &hash)
{
    // The value may come from another device's op through BookOps::applyPassword, so its form is
    // checked here and not only where it is made. Empty passes, as it stands for no password.
    if (!hash.isEmpty() && !PasswordHash::isHash(hash))
        throw ValidationError{QStringLiteral("new"), QStringLiteral("密码数据不正确！")};
    Database &db = m_dm.db();
    const QString book = m_dm.values().CurrentBook;
    Transaction tx(db);
    // Opened inside the transaction, so the recorded op and the new BPass are committed together.
    sync::SyncOpScope op(m_dm, QLatin1String(BookOps::Password));
    if (op.active())
        op.edited(QStringLiteral("SBook"), bookRow(db, book));
    db.run(QStringLiteral("UPDATE SBook SET BPass = ? WHERE BName = ?"), hash, book);
    db.touch(QStringLiteral("SBook"));
    // The hash carries its own salt and cost: a replay stores exactly what the origin made.
    op.finish([&] { return QCborMap{{QStringLiteral("hash"), hash}}; });
    tx.commit();
}

} // namespace orvalo
