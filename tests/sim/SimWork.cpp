#include "tests/sim/SimWork.h"

#include "core/Database.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "entries/logic/PostingOps.h"
#include "entries/logic/Postings.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncTables.h"

#include <QCborArray>
#include <QStringList>
#include <map>
#include <random>

namespace orvalo::sim {

using namespace orvalo::sync;

namespace {

const QStringList Accounts{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("支付宝")};
const QStringList Members{QStringLiteral("爸爸"), QStringLiteral("妈妈")};
const QStringList IncomeNames{QStringLiteral("工资"), QStringLiteral("奖金")};
const QStringList ExpenseNames{QStringLiteral("菜"), QStringLiteral("交通"), QStringLiteral("水果")};

struct Target
{
    const PostingKind *kind;
    qint64 id;
};

// A posting to change: mostly any, in three cases of ten one another device changed last.
std::optional<Target> pickPosting(TfrmDM &dm, std::mt19937_64 &rng)
{
    const QByteArray me = SyncJournal::state(dm.db(), dm.book())->device.toBytes();
    const bool others = rng() % 10 < 3;
    std::vector<Target> rows;
    for (const PostingKind *kind : {&PostingKind::income(), &PostingKind::expense()}) {
        Statement st = dm.db().prepare(QStringLiteral("SELECT ID, theVer FROM %1 WHERE BName = ? ORDER BY ID").arg(kind->table));
        st.bind(1, dm.book());
        while (st.next())
            if (!others || st.bytes(1).left(8) != me)
                rows.push_back({kind, st.integer(0)});
    }
    if (rows.empty())
        return std::nullopt;
    return rows[size_t(rng() % rows.size())];
}

PostingInput randomPosting(const PostingKind &kind, std::mt19937_64 &rng)
{
    const QStringList &names = &kind == &PostingKind::income() ? IncomeNames : ExpenseNames;
    return {.date = QStringLiteral("2025-03-%1").arg(1 + int(rng() % 28), 2, 10, QLatin1Char('0')),
            .category = names[qsizetype(rng() % quint64(names.size()))],
            .amount = Money::fromUnits(qint64(1 + rng() % 100000) * 100).toPlain(),
            .account = Accounts[qsizetype(rng() % quint64(Accounts.size()))],
            .member = Members[qsizetype(rng() % quint64(Members.size()))],
            .remark = QStringLiteral("备注%1").arg(rng() % 1000)};
}

} // namespace

bool work(TfrmDM &dm, quint64 choice, qint64)
{
    std::mt19937_64 rng(choice);
    const quint64 roll = rng() % 100;
    try {
        if (roll >= 50) {
            if (const auto target = pickPosting(dm, rng)) {
                Postings postings(dm, *target->kind);
                if (roll < 80)
                    postings.modify(target->id, randomPosting(*target->kind, rng));
                else
                    postings.remove(target->id);
                return true;
            }
        }
        const PostingKind &kind = rng() % 2 ? PostingKind::income() : PostingKind::expense();
        Postings(dm, kind).save(randomPosting(kind, rng));
        return true;
    } catch (const ValidationError &) {
        return false;
    }
}

std::optional<QString> modelDifference(Database &db)
{
    const auto state = SyncJournal::synced(db);
    struct Row
    {
        QString account;
        qint64 signedAmount = 0;
    };
    std::map<QByteArray, Row> rows;
    const int slotIn = int(replicatedTables().indexOf(QStringLiteral("InTable")));
    const int slotOut = int(replicatedTables().indexOf(QStringLiteral("OutTable")));
    for (const OpRecord &op : SyncJournal::ops(db, state->gid)) {
        const QString took = SyncJournal::stateOf(db, op.id);
        if (took != QLatin1String("applied") && took != QLatin1String("won"))
            continue;
        const bool income = op.args.value(QStringLiteral("table")).toString() == QLatin1String("InTable");
        auto amount = [&] { return (income ? 1 : -1) * op.args.value(QStringLiteral("amount")).toInteger(); };
        auto account = [&] { return op.args.value(QStringLiteral("account")).toArray().at(1).toString(); };
        if (op.kind == QLatin1String(PostingOps::Save))
            rows[Gid(op.id, SyncJournal::ordinal(income ? slotIn : slotOut, 0)).toBytes()] = {account(), amount()};
        else if (op.kind == QLatin1String(PostingOps::Modify))
            rows[op.args.value(QStringLiteral("row")).toByteArray()] = {account(), amount()};
        else if (op.kind == QLatin1String(PostingOps::Delete))
            rows.erase(op.args.value(QStringLiteral("row")).toByteArray());
    }
    std::map<QString, qint64> balances;
    for (const auto &[gid, row] : rows)
        balances[row.account] += row.signedAmount;
    Statement st = db.prepare(QStringLiteral("SELECT AName, AMoney FROM SAccount WHERE BName = ?"));
    st.bind(1, state->book);
    while (st.next()) {
        const qint64 expected = balances.count(st.text(0)) ? balances[st.text(0)] : 0;
        if (st.integer(1) != expected)
            return QStringLiteral("account %1 holds %2, the model %3").arg(st.text(0)).arg(st.integer(1)).arg(expected);
    }
    return std::nullopt;
}

} // namespace orvalo::sim
