/*
 * Books, changes and deletes transfers in ChangeT while keeping the account balances and the log
 * in step with the rows. Input passes through spelled and then check before a transaction opens;
 * after that come missing names, the balance moves, the row, its log rows, the sync op and the
 * commit. A change or deletion first undoes the stored row's effect, using the accounts and amount
 * read from the table. importRow takes the same path without opening a transaction or an op of its
 * own. Reading and listing go through the table description that listing builds.
 */
#include "entries/logic/Transfers.h"

#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "entries/logic/TransferOps.h"
#include "sync/journal/SyncOpScope.h"

namespace orvalo {

namespace {

const QString Table = QStringLiteral("ChangeT");

} // namespace

// Expects input that went through spelled and returns the parsed amount, so callers need not parse
// it again. The checks run in a fixed order and the first failure throws, which decides the field
// that is reported.
Money Transfers::check(const TransferInput &input) const
{
    TextLimits::requireName(input.source, QStringLiteral("source"), QStringLiteral("请选择 原账户！"),
                            QStringLiteral("原账户"));
    TextLimits::requireName(input.destination, QStringLiteral("destination"), QStringLiteral("请选择 到账账户！"),
                            QStringLiteral("到账账户"));
    // An exact comparison is enough here, since spelled has already given both sides the same text
    // if they differ in case only.
    if (input.destination == input.source)
        throw ValidationError(QStringLiteral("destination"), QStringLiteral("到账账户 不能与 原账户 一样！请重新选择！"));
    // A blank amount is caught before requireAmount so that it gets its own message.
    if (input.amount.trimmed().isEmpty())
        throw ValidationError(QStringLiteral("amount"), QStringLiteral("金额 不能为空！请重新录入！"));
    const Money amount = requireAmount(input.amount);
    TextLimits::requireName(input.member, QStringLiteral("member"), QStringLiteral("请选择 家庭成员！"),
                            QStringLiteral("家庭成员"));
    TextLimits::requireAtMost(input.remark, TextLimits::LongRemark, QStringLiteral("remark"), QStringLiteral("备注"));
    return amount;
}

// Works on a by-value copy, so the caller's input keeps its text. With source "Cash" and
// destination "cash" both new, the destination becomes "Cash" and check then refuses the pair.
TransferInput Transfers::spelled(TransferInput input)
{
    for (QString *account : {&input.source, &input.destination})
        *account = m_dm.spelling(QStringLiteral("SAccount"), QStringLiteral("AName"), *account);
    // Two new names differing in case only are one new account, refused as both sides.
    if (TfrmDM::sameName(input.source, input.destination))
        input.destination = input.source;
    input.member = m_dm.spelling(QStringLiteral("SFamily"), QStringLiteral("FName"), input.member);
    return input;
}

// The member comes first because both accounts are created with it.
void Transfers::createNames(const TransferInput &input)
{
    m_dm.NewFamily(input.member);
    m_dm.NewAccount(input.destination, input.member);
    m_dm.NewAccount(input.source, input.member);
}

void Transfers::recreateAccounts(const Row &row)
{
    m_dm.NewAccount(row.source, row.member);
    m_dm.NewAccount(row.destination, row.member);
}

// Moving 100 from A to B takes 100 off A and adds it to B; reversing adds 100 to A and takes it
// off B. The source account is handled first either way.
void Transfers::move(const Row &row, bool reversing)
{
    if (reversing) {
        m_dm.AccountUp(row.amount, row.source);
        m_dm.AccountDown(row.amount, row.destination);
    } else {
        m_dm.AccountDown(row.amount, row.source);
        m_dm.AccountUp(row.amount, row.destination);
    }
}

// The first amount of a LogEntry is money coming in, the second money going out. A transfer of 100
// from A to B logs A with 100 out and B with 100 in; reversing swaps the two columns but not the
// accounts.
void Transfers::log(const Row &row, const QString &event, bool reversing, bool destinationFirst)
{
    const Money none;
    const QString type = QStringLiteral("转账");
    const LogEntry source{row.date, type, row.remark, reversing ? row.amount : none, reversing ? none : row.amount,
                          row.source, row.member, Table, row.id, event};
    const LogEntry destination{row.date, type, row.remark, reversing ? none : row.amount,
                               reversing ? row.amount : none, row.destination, row.member, Table, row.id, event};
    m_dm.List_Add(destinationFirst ? destination : source);
    m_dm.List_Add(destinationFirst ? source : destination);
}

// Ignores row.id and returns the new one. The caller must put it into the row before calling log,
// because the log rows refer to the transfer by ID.
qint64 Transfers::insert(const Row &row)
{
    Database &db = m_dm.db();
    db.run(QStringLiteral("INSERT INTO ChangeT (BName, CDate, CMoney, OldN, NewN, FName, Remark) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
           m_dm.book(), row.date, row.amount, row.source, row.destination, row.member, row.remark);
    db.touch(Table);
    return db.lastInsertId();
}

// The keys and the amount in units must match what inputOf in TransferOps.cpp reads back, or a
// replay would rebuild a different transfer.
QCborMap Transfers::opArgs(sync::SyncOpScope &op, const TransferInput &input, Money amount) const
{
    const QString account = QStringLiteral("SAccount"), accountName = QStringLiteral("AName");
    return {
        {QStringLiteral("date"), input.date},
        {QStringLiteral("source"), op.nameRef(account, accountName, input.source)},
        {QStringLiteral("destination"), op.nameRef(account, accountName, input.destination)},
        {QStringLiteral("amount"), amount.units()},
        {QStringLiteral("member"), op.nameRef(QStringLiteral("SFamily"), QStringLiteral("FName"), input.member)},
        {QStringLiteral("remark"), input.remark},
    };
}

qint64 Transfers::save(const TransferInput &raw)
{
    // Spelling and checking come before the transaction, so refused input throws with nothing
    // written.
    const TransferInput input = spelled(raw);
    const Money amount = check(input);
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(TransferOps::Save));
    createNames(input);
    // Remark "rent" from A to B is stored as "rent A->B"; an empty remark still gets the
    // separating space.
    Row stored{0, input.date, input.source, input.destination, amount, input.member,
               input.remark + QLatin1Char(' ') + input.source + QStringLiteral("->") + input.destination};
    move(stored, false);
    stored.id = insert(stored);
    log(stored, QStringLiteral("新增"), false);
    // The op gets input rather than stored, so its remark lacks the account suffix; the replay
    // calls save, which appends it once.
    op.finish([&] { return opArgs(op, input, amount); });
    tx.commit();
    return stored.id;
}

// Needs the caller's open transaction, since several writes follow one another here without a
// commit. No op is opened for the single row either.
qint64 Transfers::importRow(const TransferInput &raw)
{
    const TransferInput input = spelled(raw);
    const Money amount = check(input);
    m_dm.NewFamily(input.member);
    m_dm.NewAccount(input.source, input.member);
    m_dm.NewAccount(input.destination, input.member);
    Row stored{0, input.date, input.source, input.destination, amount, input.member, input.remark};
    // The destination moves first, matching the destinationFirst order of the log call below.
    m_dm.AccountUp(amount, input.destination);
    m_dm.AccountDown(amount, input.source);
    stored.id = insert(stored);
    log(stored, QStringLiteral("导入"), false, true);
    return stored.id;
}

// Undoes the old transfer in full and books the new one, even if only the remark changed. Changing
// 100 from A to B into 150 from A to C gives A +100, B -100, A -150, C +150, a net A -50, B -100,
// C +150, with two log rows for the undoing and two for the new booking.
void Transfers::modify(qint64 id, const TransferInput &raw)
{
    const TransferInput input = spelled(raw);
    const Money amount = check(input);
    const auto old = row(id);
    // A missing row is refused here, whereas remove returns quietly.
    if (!old)
        throw ValidationError(QStringLiteral("row"), QStringLiteral("该记录已不存在！"));
    Database &db = m_dm.db();
    Transaction tx(db);
    sync::SyncOpScope op(m_dm, QLatin1String(TransferOps::Modify));
    op.edited(Table, id);
    // From here on the local row hides the method row(), so the stored transfer has to be read
    // before this line.
    const QCborValue row = op.active() ? op.rowRef(Table, id) : QCborValue();
    createNames(input);
    // The old accounts may be absent from the new input, so createNames alone does not cover them;
    // they must exist before the reversals below.
    recreateAccounts(*old);
    // Each reversal is logged right after its own balance move.
    m_dm.AccountUp(old->amount, old->source);
    m_dm.List_Add({old->date, QStringLiteral("转账"), old->remark, old->amount, Money(), old->source, old->member,
                   Table, id, QStringLiteral("恢复")});
    m_dm.AccountDown(old->amount, old->destination);
    m_dm.List_Add({old->date, QStringLiteral("转账"), old->remark, Money(), old->amount, old->destination,
                   old->member, Table, id, QStringLiteral("恢复")});
    // The remark is taken as given: the suffix save appended is part of the stored text, and
    // adding it here would repeat it with every change.
    const Row stored{id, input.date, input.source, input.destination, amount, input.member, input.remark};
    move(stored, false);
    db.run(QStringLiteral("UPDATE ChangeT SET CDate = ?, CMoney = ?, OldN = ?, NewN = ?, FName = ?, Remark = ? "
                          "WHERE ID = ? AND BName = ?"),
           stored.date, stored.amount, stored.source, stored.destination, stored.member, stored.remark, id,
           m_dm.book());
    db.touch(Table);
    log(stored, QStringLiteral("修改"), false);
    // applyModify finds its target through "row", which a save op does not carry.
    op.finish([&] {
        QCborMap args = opArgs(op, input, amount);
        args.insert(QStringLiteral("row"), row);
        return args;
    });
    tx.commit();
}

// Needs old as read before the deletion, since the balances and log rows are rebuilt from it. The
// caller owns the transaction and finishes the op.
void Transfers::erase(sync::SyncOpScope &op, const Row &old)
{
    op.edited(Table, old.id);
    recreateAccounts(old);
    move(old, true);
    log(old, QStringLiteral("删除"), true);
    m_dm.db().run(QStringLiteral("DELETE FROM ChangeT WHERE ID = ? AND BName = ?"), old.id, m_dm.book());
    m_dm.db().touch(Table);
}

void Transfers::remove(qint64 id)
{
    const auto old = row(id);
    if (!old)
        return;
    Transaction tx(m_dm.db());
    sync::SyncOpScope op(m_dm, QLatin1String(TransferOps::Delete));
    // The reference is taken while the row still exists; after erase the ID no longer leads to
    // one.
    const QCborValue row = op.active() ? op.rowRef(Table, id) : QCborValue();
    erase(op, *old);
    op.finish([&] { return QCborMap{{QStringLiteral("row"), row}}; });
    tx.commit();
}

int Transfers::removeAll(const EntryFilter &filter)
{
    return removeRows(listing().listedIds(m_dm, filter));
}

int Transfers::removeRows(const QList<qint64> &ids)
{
    // Each row is read again just before it is erased, so an ID without a row, or one listed
    // twice, is passed over instead of moving balances again.
    return listing().removeRows(m_dm, ids, QLatin1String(TransferOps::DeleteListed),
                                [this](sync::SyncOpScope &op, qint64 id) {
                                    if (const auto old = row(id))
                                        erase(op, *old);
                                });
}

// The column order is tied to both the st indexes and the field order of Row, so all three must
// change together. The where text is appended to an existing condition, which is why callers begin
// it with AND or ORDER BY.
QList<Transfers::Row> Transfers::select(const QString &where, const QStringList &parameters)
{
    Statement st =
        listing().select(m_dm, QStringLiteral("ID, CDate, OldN, NewN, CMoney, FName, Remark"), where, parameters);
    QList<Row> result;
    while (st.next())
        result << Row{st.integer(0), st.text(1), st.text(2), st.text(3), st.money(4), st.text(5), st.text(6)};
    return result;
}

std::optional<Transfers::Row> Transfers::row(qint64 id)
{
    const QList<Row> found = select(QStringLiteral(" AND ID = ?"), {QString::number(id)});
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

QList<Transfers::Row> Transfers::rows()
{
    return select(QStringLiteral(" ORDER BY ID"), {});
}

// Selecting, filtering and listed deletion all work from this description, so a column renamed
// here must also change in the SQL of select, insert and modify.
EntryTable Transfers::listing() const
{
    return {Table,
            QStringLiteral("CDate"),
            QStringLiteral("CMoney"),
            {QStringLiteral("CDate"), QStringLiteral("OldN"), QStringLiteral("NewN"), QStringLiteral("FName")},
            {
                {QStringLiteral("ID"), QStringLiteral("ID"), ListQuery::Kind::Integer, true},
                {QStringLiteral("BName"), QStringLiteral("账薄名称"), ListQuery::Kind::Text, true},
                {QStringLiteral("CDate"), QStringLiteral("转账日期")},
                {QStringLiteral("OldN"), QStringLiteral("原账户"), ListQuery::Kind::Name},
                {QStringLiteral("NewN"), QStringLiteral("到账账户"), ListQuery::Kind::Name},
                {QStringLiteral("CMoney"), QStringLiteral("金额"), ListQuery::Kind::Money},
                {QStringLiteral("FName"), QStringLiteral("家庭成员"), ListQuery::Kind::Name},
                {QStringLiteral("Remark"), QStringLiteral("备注")},
            }};
}

} // namespace orvalo
