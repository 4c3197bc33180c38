/*
 * Turns one number into one household operation, and separately checks the balances such
 * operations leave. work() seeds a generator with the number, picks an entry of Kinds by its share
 * and calls it; that function draws its target and input from the same generator and goes through
 * the ordinary use cases. Functions that need an existing row fall back to creating something when
 * they find none. modelDifference() folds the journal's ops into account moves and compares the
 * sums with the book. It looks only at the names in Accounts, so work the model does not fold has
 * to book to other accounts.
 */
#include "tests/sim/SimWork.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "entries/logic/PostingOps.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/Postings.h"
#include "import/logic/BillImport.h"
#include "import/logic/BillReader.h"
#include "import/logic/ImportKind.h"
#include "import/logic/SheetImport.h"
#include "import/logic/WorkbookSheet.h"
#include "masterdata/logic/Accounts.h"
#include "tests/support/BillFiles.h"
#include "masterdata/logic/FamilyMembers.h"
#include "masterdata/logic/NameList.h"
#include "masterdata/logic/NameListEditor.h"
#include "plans/logic/PlanKind.h"
#include "plans/logic/Plans.h"
#include "entries/logic/TransferOps.h"
#include "entries/logic/Transfers.h"
#include "reports/logic/FundFlowLog.h"
#include "sync/journal/SyncConflicts.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncTables.h"

#include <QCborArray>
#include <QTemporaryDir>
#include <QStringList>
#include <map>
#include <random>

namespace orvalo::sim {

using namespace orvalo::sync;

namespace {

// Within this namespace the name hides the class orvalo::Accounts, so the wallet functions have to
// write that class with its namespace.
const QStringList Accounts{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("支付宝")};
const QStringList Members{QStringLiteral("爸爸"), QStringLiteral("妈妈")};
const QStringList IncomeNames{QStringLiteral("工资"), QStringLiteral("奖金")};
const QStringList ExpenseNames{QStringLiteral("菜"), QStringLiteral("交通"), QStringLiteral("水果")};

struct Target
{
    // Kinds are told apart by address, here and below, so this must point at the object
    // PostingKind::income() or expense() refers to, not at a copy.
    const PostingKind *kind;
    qint64 id;
};

// A posting to change: mostly any, in three cases of ten one another device changed last.
std::optional<Target> pickPosting(TfrmDM &dm, std::mt19937_64 &rng)
{
    // The first eight bytes of theVer are compared with this device's id; a row whose bytes differ
    // counts as last changed elsewhere.
    const QByteArray me = SyncJournal::state(dm.db(), dm.book())->device.toBytes();
    const bool others = rng() % 10 < 3;
    std::vector<Target> rows;
    for (const PostingKind *kind : {&PostingKind::income(), &PostingKind::expense()}) {
        // ORDER BY ID keeps the list in a fixed order, so the same draw lands on the same row when
        // a step is replayed on the same data. Income rows come before expense rows.
        Statement st = dm.db().prepare(QStringLiteral("SELECT ID, theVer FROM %1 WHERE BName = ? ORDER BY ID").arg(kind->table));
        st.bind(1, dm.book());
        while (st.next())
            if (!others || st.bytes(1).left(8) != me)
                rows.push_back({kind, st.integer(0)});
    }
    // Also reached when rows exist but the draw asked for another device's and there are none. The
    // return keeps the remainder below from dividing by zero.
    if (rows.empty())
        return std::nullopt;
    return rows[size_t(rng() % rows.size())];
}

// The braced initialisers are evaluated in the order written, so the order of the draws is fixed;
// moving, adding or removing one changes what every existing seed produces.
PostingInput randomPosting(const PostingKind &kind, std::mt19937_64 &rng)
{
    const QStringList &names = &kind == &PostingKind::income() ? IncomeNames : ExpenseNames;
    // Days run from 1 to 28 and are padded to two digits: a draw of 32 gives 32 % 28 = 4, plus 1,
    // hence 2025-03-05.
    return {.date = QStringLiteral("2025-03-%1").arg(1 + int(rng() % 28), 2, 10, QLatin1Char('0')),
            .category = names[qsizetype(rng() % quint64(names.size()))],
            .amount = Money::fromUnits(qint64(1 + rng() % 100000) * 100).toPlain(),
            .account = Accounts[qsizetype(rng() % quint64(Accounts.size()))],
            .member = Members[qsizetype(rng() % quint64(Members.size()))],
            .remark = QStringLiteral("备注%1").arg(rng() % 1000)};
}

// A transfer to change, picked as postings are.
std::optional<qint64> pickTransfer(TfrmDM &dm, std::mt19937_64 &rng)
{
    // The same version prefix test as in pickPosting(), on the one table that holds transfers.
    const QByteArray me = SyncJournal::state(dm.db(), dm.book())->device.toBytes();
    const bool others = rng() % 10 < 3;
    std::vector<qint64> rows;
    Statement st = dm.db().prepare(QStringLiteral("SELECT ID, theVer FROM ChangeT WHERE BName = ? ORDER BY ID"));
    st.bind(1, dm.book());
    while (st.next())
        if (!others || st.bytes(1).left(8) != me)
            rows.push_back(st.integer(0));
    if (rows.empty())
        return std::nullopt;
    return rows[size_t(rng() % rows.size())];
}

TransferInput randomTransfer(std::mt19937_64 &rng)
{
    const qsizetype from = qsizetype(rng() % quint64(Accounts.size()));
    // The offset from the source is 1 or 2 with three accounts, never 0 or 3, so source and
    // destination differ. From index 2 with a draw of 1 the result is (2 + 1 + 1) % 3 = 1.
    const qsizetype to = (from + 1 + qsizetype(rng() % quint64(Accounts.size() - 1))) % Accounts.size();
    return {.date = QStringLiteral("2025-03-%1").arg(1 + int(rng() % 28), 2, 10, QLatin1Char('0')),
            .source = Accounts[from],
            .destination = Accounts[to],
            .amount = Money::fromUnits(qint64(1 + rng() % 50000) * 100).toPlain(),
            .member = Members[qsizetype(rng() % quint64(Members.size()))],
            .remark = QStringLiteral("转账%1").arg(rng() % 1000)};
}

// One kind of work, by its share of a hundred.
struct WorkKind
{
    int share;
    // Returns true once the use case has gone through; a refusal leaves as an exception, which
    // work() turns into false.
    bool (*run)(TfrmDM &, std::mt19937_64 &);
};

// Needs no existing row, which is why other kinds of work fall back to it on a book that has
// nothing for them to change.
bool savePosting(TfrmDM &dm, std::mt19937_64 &rng)
{
    const PostingKind &kind = rng() % 2 ? PostingKind::income() : PostingKind::expense();
    Postings(dm, kind).save(randomPosting(kind, rng));
    return true;
}

bool modifyPosting(TfrmDM &dm, std::mt19937_64 &rng)
{
    const auto target = pickPosting(dm, rng);
    if (!target)
        return savePosting(dm, rng);
    // The new input is drawn for the row's own kind, because the id is only meaningful in that
    // kind's table and the category must come from the matching list.
    Postings(dm, *target->kind).modify(target->id, randomPosting(*target->kind, rng));
    return true;
}

bool deletePosting(TfrmDM &dm, std::mt19937_64 &rng)
{
    const auto target = pickPosting(dm, rng);
    if (!target)
        return savePosting(dm, rng);
    Postings(dm, *target->kind).remove(target->id);
    return true;
}

bool deleteListedPostings(TfrmDM &dm, std::mt19937_64 &rng)
{
    const auto first = pickPosting(dm, rng);
    if (!first)
        return savePosting(dm, rng);
    QList<qint64> ids{first->id};
    // The second pick draws afresh and may hit the same row or the other kind. It joins the list
    // only if it is a different row of the same kind, so the list holds one or two distinct ids,
    // all from one table.
    if (const auto second = pickPosting(dm, rng); second && second->kind == first->kind && second->id != first->id)
        ids << second->id;
    Postings(dm, *first->kind).removeRows(ids);
    return true;
}

bool saveTransfer(TfrmDM &dm, std::mt19937_64 &rng)
{
    Transfers(dm).save(randomTransfer(rng));
    return true;
}

bool modifyTransfer(TfrmDM &dm, std::mt19937_64 &rng)
{
    const auto id = pickTransfer(dm, rng);
    if (!id)
        return saveTransfer(dm, rng);
    Transfers(dm).modify(*id, randomTransfer(rng));
    return true;
}

bool deleteTransfer(TfrmDM &dm, std::mt19937_64 &rng)
{
    const auto id = pickTransfer(dm, rng);
    if (!id)
        return saveTransfer(dm, rng);
    Transfers(dm).remove(*id);
    return true;
}

bool recomputeLog(TfrmDM &dm, std::mt19937_64 &rng)
{
    FundFlowLog(dm).recompute({}, false, QString(), Accounts[qsizetype(rng() % quint64(Accounts.size()))]);
    return true;
}

// A conflict this device lists, resolved one of the ways that fit it.
bool resolveConflict(TfrmDM &dm, std::mt19937_64 &rng)
{
    const auto open = SyncConflicts::list(dm);
    // Without an open conflict the step still does something useful, and the remainder below never
    // sees a size of zero.
    if (open.isEmpty())
        return savePosting(dm, rng);
    const SyncConflicts::Conflict &c = open[qsizetype(rng() % quint64(open.size()))];
    const bool won = c.state == QLatin1String("won");
    // Keep is offered in either state. The alternative depends on it: Other for a conflict in
    // state "won", Again for the rest. A choice that still does not fit is thrown as
    // std::invalid_argument and caught in work().
    const SyncConflicts::Choice choice = rng() % 2 ? SyncConflicts::Choice::Keep
                                         : won     ? SyncConflicts::Choice::Other
                                                   : SyncConflicts::Choice::Again;
    SyncConflicts::resolve(dm, c.op.id, choice);
    return true;
}

// Debts, credits and investments book to accounts of their own, so the model's accounts stay the
// postings' and transfers'; the check covers these.
const QString DebtAccount = QStringLiteral("借贷卡");
const QString PlanAccount = QStringLiteral("计划卡");

const OpenAmountKind &randomTwin(std::mt19937_64 &rng)
{
    // The three accessors return references that stay comparable by address; changeOpenAmount()
    // relies on this to recognise an investment.
    const OpenAmountKind *twins[] = {&OpenAmountKind::debt(), &OpenAmountKind::credit(), &OpenAmountKind::investment()};
    return *twins[rng() % 3];
}

std::optional<qint64> pickRow(TfrmDM &dm, const QString &table, std::mt19937_64 &rng)
{
    std::vector<qint64> rows;
    // A table name cannot be a bound parameter, so it is put into the text; callers pass only
    // names fixed in the program. The book name is bound as usual.
    Statement st = dm.db().prepare(QStringLiteral("SELECT ID FROM %1 WHERE BName = ? ORDER BY ID").arg(table));
    st.bind(1, dm.book());
    while (st.next())
        rows.push_back(st.integer(0));
    if (rows.empty())
        return std::nullopt;
    return rows[size_t(rng() % rows.size())];
}

bool saveOpenAmount(TfrmDM &dm, std::mt19937_64 &rng)
{
    const OpenAmountKind &twin = randomTwin(rng);
    // Only four counterpart names are used, 对方0 to 对方3, so separate saves, on one device or
    // several, often share a name.
    OpenAmounts(dm, twin).save({.date = QStringLiteral("2025-03-05"),
                                .name = QStringLiteral("对方%1").arg(rng() % 4),
                                .amount = Money::fromUnits(qint64(1 + rng() % 20000) * 100).toPlain(),
                                .account = DebtAccount,
                                .member = Members[qsizetype(rng() % 2)],
                                .remark = QStringLiteral("借%1").arg(rng() % 100)});
    return true;
}

bool changeOpenAmount(TfrmDM &dm, std::mt19937_64 &rng)
{
    const OpenAmountKind &twin = randomTwin(rng);
    const auto id = pickRow(dm, twin.table, rng);
    if (!id)
        return saveOpenAmount(dm, rng);
    // Built before the switch, so its amount is drawn even when the step turns out to be a delete
    // or an edit. It goes up to 3000 where an opening goes up to 20000, so a payment can be
    // smaller or larger than what it pays.
    const RecordInput record{.date = QStringLiteral("2025-03-09"),
                             .amount = Money::fromUnits(qint64(1 + rng() % 3000) * 100).toPlain(),
                             .account = DebtAccount,
                             .member = Members[0],
                             .remark = QStringLiteral("还")};
    // One draw in four deletes, one edits, and the remaining two (2 and 3) book a payment.
    switch (rng() % 4) {
    case 0:
        OpenAmounts(dm, twin).remove(*id);
        break;
    case 1:
        OpenAmounts(dm, twin).modify(*id, {.date = QStringLiteral("2025-03-06"), .name = QStringLiteral("对方9"),
                                           .amount = Money::fromUnits(qint64(1 + rng() % 20000) * 100).toPlain(),
                                           .account = DebtAccount, .member = Members[1], .remark = QStringLiteral("改")});
        break;
    default:
        // Investments take a return with principal and profit apart, debts and credits a plain
        // repayment; the drawn amount serves as the principal.
        if (&twin == &OpenAmountKind::investment())
            OpenAmountRecords(dm, twin).giveReturn(*id, {.date = QStringLiteral("2025-03-09"), .principal = record.amount,
                                                        .profit = QStringLiteral("1"), .account = DebtAccount,
                                                        .member = Members[0], .remark = QStringLiteral("收益")});
        else
            OpenAmountRecords(dm, twin).repay(*id, record);
    }
    return true;
}

bool savePlan(TfrmDM &dm, std::mt19937_64 &rng)
{
    const PlanKind &kind = PlanKind::all()[rng() % 2]; // income or expense
    const QStringList &names = kind.posting == &PostingKind::income() ? IncomeNames : ExpenseNames;
    // The start falls on day 1 to 8 and the end on the day after, which keeps a daily plan down to
    // a short run of dates. A first of 8 gives 2025-03-08 and 2025-03-09.
    const int first = 1 + int(rng() % 8);
    const QString day = QStringLiteral("2025-03-%1").arg(first, 2, 10, QLatin1Char('0'));
    const QString next = QStringLiteral("2025-03-%1").arg(first + 1, 2, 10, QLatin1Char('0'));
    Plans(dm).save(kind, {.name = names[qsizetype(rng() % quint64(names.size()))],
                          .amount = Money::fromUnits(qint64(1 + rng() % 5000) * 100).toPlain(),
                          .account = PlanAccount,
                          .member = Members[0],
                          .remark = QStringLiteral("计划%1").arg(rng() % 100),
                          .rule = PlanRule::daily(),
                          .start = day,
                          .end = next});
    return true;
}

// Due plans executed: a device that has not heard of another's run executes the same rows.
bool executePlans(TfrmDM &dm, std::mt19937_64 &rng)
{
    const QList<qint64> due = Plans(dm).dueIds();
    if (due.isEmpty())
        return savePlan(dm, rng);
    // Running only the first due row leaves the others due, so a later step, here or on another
    // device, can meet a plan that is partly executed.
    Plans(dm).execute(rng() % 2 ? due : QList<qint64>{due.first()});
    return true;
}

// A category renamed, and back: postings elsewhere under either name follow it.
bool renameCategory(TfrmDM &dm, std::mt19937_64 &rng)
{
    const NameList &list = NameList::get(NameList::Expense);
    const auto id = pickRow(dm, QStringLiteral("OutD"), rng);
    if (!id)
        return savePosting(dm, rng);
    const QString now = dm.db().scalarText(QStringLiteral("SELECT OName FROM OutD WHERE ID = ?"), *id);
    // Adding or dropping the ending keeps the name from growing with each rename: 菜 becomes 菜类,
    // and the next rename of that row makes it 菜 again.
    const QString renamed = now.endsWith(u'类') ? now.chopped(1) : now + QStringLiteral("类");
    NameListEditor(dm, list).modify(*id, renamed, QString());
    return true;
}

bool addMember(TfrmDM &dm, std::mt19937_64 &rng)
{
    // With six possible names, a long schedule asks for the same member more than once, also from
    // different devices.
    FamilyMembers(dm).create({.name = QStringLiteral("亲戚%1").arg(rng() % 6), .relation = QStringLiteral("亲戚"), .birthday = QString(), .remark = QString()});
    return true;
}

// An Alipay bill of a few trades from one pool of twenty the household's devices share, so bills
// imported on two devices overlap: each trade must book once.
bool importBill(TfrmDM &dm, std::mt19937_64 &rng)
{
    QList<QStringList> trades;
    const int count = 1 + int(rng() % 4);
    for (int i = 0; i < count; ++i) {
        const int n = int(rng() % 20);
        // Every cell that varies derives from n alone, so two devices drawing the same n write the
        // same trade. For n = 7 that is 2025-03-08, 商店7, 17.00 and number T7. The twelve cells
        // follow the AlipayCurrent headings.
        trades << QStringList{QStringLiteral("2025-03-%1 10:00:00").arg(1 + n, 2, 10, QLatin1Char('0')), QStringLiteral("日用百货"),
                              QStringLiteral("商店%1").arg(n), QStringLiteral("/"), QStringLiteral("商品"), QStringLiteral("支出"),
                              QStringLiteral("%1.00").arg(10 + n), QStringLiteral("余额宝"), QStringLiteral("交易成功"),
                              QStringLiteral("T%1").arg(n), QString(), QString()};
    }
    // Within one bill a trade stands once.
    trades.erase(std::unique(trades.begin(), trades.end()), trades.end());
    // The folder and the bill in it are deleted when dir goes out of scope, so the bill has to be
    // read before the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bill.csv"));
    test::writeBill(path, test::BillFile::AlipayCurrent, trades);
    BillImport import(dm);
    import.run(import.preview(BillReader::read(path), Members[0]));
    return true;
}

// A sheet of a few postings of one kind into an account of its own; one row in five names a category
// no device has yet, which the import creates.
bool importSheet(TfrmDM &dm, std::mt19937_64 &rng)
{
    const ImportKind &kind = ImportKind::get(rng() % 2 ? ImportKind::Income : ImportKind::Expense);
    const QStringList &names = kind.id == ImportKind::Income ? IncomeNames : ExpenseNames;
    WorkbookSheet sheet;
    for (const QString &heading : kind.headings)
        sheet.headings << heading;
    const int count = 1 + int(rng() % 5);
    for (int i = 0; i < count; ++i) {
        // Starts with one empty cell per part, so cells can be set by their ImportKind index,
        // whatever order those have.
        QStringList cells(ImportKind::PartCount);
        cells[ImportKind::Date] = QStringLiteral("2025-03-%1").arg(1 + int(rng() % 28), 2, 10, QLatin1Char('0'));
        // A draw of 0 out of five takes one of only three new names, so two devices can each
        // create the same category before they sync.
        cells[ImportKind::Name] = rng() % 5 ? names[qsizetype(rng() % quint64(names.size()))]
                                            : QStringLiteral("新类%1").arg(rng() % 3);
        cells[ImportKind::Amount] = Money::fromUnits(qint64(1 + rng() % 30000) * 100).toPlain();
        // This account is not in Accounts, so modelDifference() leaves its balance alone; the
        // model does not fold imports.
        cells[ImportKind::Account] = QStringLiteral("导入卡");
        cells[ImportKind::Member] = Members[qsizetype(rng() % quint64(Members.size()))];
        cells[ImportKind::Remark] = QStringLiteral("导入%1").arg(rng() % 1000);
        // Row numbers count from 1 with the headings in row 1, so the first posting is row 2.
        sheet.rows << SheetRow{.number = i + 2, .cells = cells};
    }
    SheetImport(dm, kind).run(sheet);
    return true;
}

// Wallets: accounts made, used and deleted on any device, so one device deletes an account that
// another uses meanwhile.
const QStringList Wallets{QStringLiteral("钱包1"), QStringLiteral("钱包2")};

bool useWallet(TfrmDM &dm, std::mt19937_64 &rng)
{
    const QString wallet = Wallets[qsizetype(rng() % quint64(Wallets.size()))];
    // A missing wallet is created and the step ends there; booking to it is left to a later step,
    // which gives other devices a chance to act in between.
    if (!dm.db().scalarInt(QStringLiteral("SELECT 1 FROM SAccount WHERE BName = ? AND AName = ?"), dm.book(), wallet)) {
        orvalo::Accounts(dm).create({.type = QStringLiteral("现金"), .owner = Members[0], .name = wallet, .remark = QString(),
                             .amountText = QStringLiteral("0")});
        return true;
    }
    const PostingKind &kind = rng() % 2 ? PostingKind::income() : PostingKind::expense();
    PostingInput input = randomPosting(kind, rng);
    // randomPosting() has already drawn one of the model's accounts; the wallet replaces it, so
    // this posting does not touch the balances the model compares.
    input.account = wallet;
    Postings(dm, kind).save(input);
    return true;
}

// A wallet emptied (its balance adjusted to 0) or, when empty, deleted.
bool deleteWallet(TfrmDM &dm, std::mt19937_64 &rng)
{
    const QString wallet = Wallets[qsizetype(rng() % quint64(Wallets.size()))];
    Statement st = dm.db().prepare(QStringLiteral("SELECT ID, AMoney FROM SAccount WHERE BName = ? AND AName = ?"));
    st.bindAll(dm.book(), wallet);
    // useWallet() draws a wallet of its own, so it may create or use the other one.
    if (!st.next())
        return useWallet(dm, rng);
    const qint64 id = st.integer(0);
    // A wallet that holds money is adjusted to 0 in half the cases and otherwise goes to remove()
    // as it is. At a balance of 0 the second test is skipped, so no number is drawn.
    if (st.integer(1) != 0 && rng() % 2)
        orvalo::Accounts(dm).adjust(id, QStringLiteral("0"));
    else
        orvalo::Accounts(dm).remove(id);
    return true;
}

// Postings 40, transfers 15, debts and plans 10 each, renames and members 6, listed deletes and log
// recomputes 5, bills and sheets 3 each, wallets 4, conflicts resolved 3; the rest postings again.
constexpr WorkKind Kinds[] = {
    {22, savePosting},     {12, modifyPosting},    {6, deletePosting},  {3, deleteListedPostings},
    {8, saveTransfer},     {5, modifyTransfer},    {2, deleteTransfer}, {2, recomputeLog},
    {5, saveOpenAmount},   {5, changeOpenAmount},  {5, savePlan},       {5, executePlans},
    {4, renameCategory},   {2, addMember},         {3, resolveConflict},  {3, importBill},
    {3, importSheet},      {2, useWallet},         {2, deleteWallet},
};

} // namespace

bool work(TfrmDM &dm, quint64 choice, qint64)
{
    // The generator lives for one step only. What a step does thus depends on its number and the
    // database it meets, not on how many numbers earlier steps used.
    std::mt19937_64 rng(choice);
    int roll = int(rng() % 100);
    try {
        for (const WorkKind &k : Kinds) {
            // Walks the shares as consecutive bands. A roll of 37 passes savePosting (37 - 22 =
            // 15) and modifyPosting (15 - 12 = 3), and 3 is below 6, so deletePosting runs.
            if (roll < k.share)
                return k.run(dm, rng);
            roll -= k.share;
        }
        // The shares add up to 99, so only a roll of 99 gets here. Shares adding up to more than
        // 100 would leave the last entries unreachable.
        return savePosting(dm, rng);
    } catch (const ValidationError &) {
        // Refusals are an expected outcome of random work. Other exceptions are not caught here
        // and reach the caller.
        return false;
    } catch (const std::invalid_argument &) {
        return false; // a resolution that does not fit, or a version that cannot apply again
    }
}

std::optional<QString> modelDifference(Database &db)
{
    const auto state = SyncJournal::synced(db);
    // Per row GID: each account's signed move.
    std::map<QByteArray, std::map<QString, qint64>> rows;
    const QStringList tables = replicatedTables();
    // Rebuilds the GID of the first row an op inserted into a table, from the op's id, the table's
    // place in replicatedTables() and row number 0. It must agree with the numbering the journal
    // uses, or later edits would not find the row in the model.
    auto firstOf = [&](const OpRecord &op, const char *table) {
        return Gid(op.id, SyncJournal::ordinal(int(tables.indexOf(QLatin1String(table))), 0)).toBytes();
    };
    // Text arguments are arrays with the text as second element; a missing key reads as an empty
    // string.
    auto text = [](const OpRecord &op, const char *key) {
        return op.args.value(QLatin1String(key)).toArray().at(1).toString();
    };
    auto amount = [](const OpRecord &op) { return op.args.value(QStringLiteral("amount")).toInteger(); };
    // Per row GID, the op whose version the model holds: an edit applied without winning must have
    // seen exactly that version, and one that won must not have.
    std::map<QByteArray, OpId> versions;
    // The fold depends on the order of the ops: each edit is judged against, and then replaces,
    // what the ops before it left.
    for (const OpRecord &op : SyncJournal::ops(db, state->gid)) {
        const QString took = SyncJournal::stateOf(db, op.id);
        const bool income = op.args.value(QStringLiteral("table")).toString() == QLatin1String("InTable");
        const QByteArray row = op.args.value(QStringLiteral("row")).toByteArray();
        const auto rowGid = Gid::fromBytes(row);
        // Rows the model has no version for, such as those made by op kinds it does not fold or
        // already deleted, are not judged.
        if (rowGid && versions.count(row) && (took == QLatin1String("applied") || took == QLatin1String("won"))) {
            const auto seen = op.base.find(*rowGid);
            const bool sawLatest = seen != op.base.end() && seen->second == versions[row];
            if (took == QLatin1String("applied") && !sawLatest)
                return QStringLiteral("op %1 (%2) applied over a version it never saw")
                    .arg(QString::fromLatin1(op.id.toBytes().toHex()), op.kind);
            // Modifies are exempt: one may be listed as won even though it saw the latest version.
            if (took == QLatin1String("won") && sawLatest && !op.kind.endsWith(QLatin1String("modify")))
                return QStringLiteral("op %1 (%2) listed as won though it saw the latest version")
                    .arg(QString::fromLatin1(op.id.toBytes().toHex()), op.kind);
        }
        // Ops in other states are left out of the balances, so they must not reach the fold below.
        if (took != QLatin1String("applied") && took != QLatin1String("won"))
            continue;
        if (op.kind == QLatin1String(PostingOps::Save)) {
            const QByteArray made = firstOf(op, income ? "InTable" : "OutTable");
            rows[made] = {{text(op, "account"), (income ? 1 : -1) * amount(op)}};
            versions[made] = op.id;
        } else if (op.kind == QLatin1String(PostingOps::Modify)) {
            // The whole entry is replaced, so the old move needs no undoing. An expense of 300
            // from 现金 changed to 200 from 银行卡 turns {现金: -300} into {银行卡: -200}.
            rows[row] = {{text(op, "account"), (income ? 1 : -1) * amount(op)}};
            versions[row] = op.id;
        } else if (op.kind == QLatin1String(TransferOps::Save) || op.kind == QLatin1String(TransferOps::Modify)) {
            std::map<QString, qint64> moves{{text(op, "source"), -amount(op)}};
            // Adding instead of assigning makes a transfer within one account come to 0 rather
            // than losing the outgoing side.
            moves[text(op, "destination")] += amount(op);
            const QByteArray at = op.kind == QLatin1String(TransferOps::Save) ? firstOf(op, "ChangeT") : row;
            rows[at] = moves;
            versions[at] = op.id;
        } else if (op.kind == QLatin1String(PostingOps::Delete) || op.kind == QLatin1String(TransferOps::Delete)) {
            rows.erase(row);
            // Dropping the version with the row means a later op on that GID is no longer judged
            // against it.
            versions.erase(row);
        } else if (op.kind == QLatin1String(PostingOps::DeleteListed) || op.kind == QLatin1String(TransferOps::DeleteListed))
            for (const QCborValue &gid : op.args.value(QStringLiteral("rows")).toArray()) {
                rows.erase(gid.toByteArray());
                versions.erase(gid.toByteArray());
            }
    }
    // The sums start from nothing, so they can only match accounts that were opened with a balance
    // of 0.
    std::map<QString, qint64> balances;
    for (const auto &[gid, moves] : rows)
        for (const auto &[account, move] : moves)
            balances[account] += move;
    Statement st = db.prepare(QStringLiteral("SELECT AName, AMoney FROM SAccount WHERE BName = ?"));
    st.bind(1, state->book);
    while (st.next()) {
        if (!Accounts.contains(st.text(0)))
            continue; // moved by kinds the model does not follow; the check covers them
        // An account without any move left is expected to hold 0, not skipped.
        const qint64 expected = balances.count(st.text(0)) ? balances[st.text(0)] : 0;
        if (st.integer(1) != expected)
            return QStringLiteral("account %1 holds %2, the model %3").arg(st.text(0)).arg(st.integer(1)).arg(expected);
    }
    return std::nullopt;
}

} // namespace orvalo::sim
