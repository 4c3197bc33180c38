// The child of the crash test: posts, modifies and deletes income, expenses and transfers, works on
// debts, credits and investments (rows, records, amount changes, write-offs) and books up to 200
// rows in one bulk run, at random on the book "家" of a program folder until it is killed; now and
// then it backs the database up into the folder HOME/snapshots or restores one of those backups. Before each operation it prints
// "begin OPERATION EFFECT..." and after its commit "ok OPERATION EFFECT...", each line with one write,
// so the parent knows what was acknowledged and what may be half way. An effect "TABLE:ID:UNITS"
// says the row holds that amount afterwards, "TABLE:ID:-" that it is gone; new rows' IDs are known
// beforehand, as AUTOINCREMENT never reuses one. Backups and restores name their snapshot instead:
// "begin backup NAME", "begin restore NAME".
//
//   crash_worker HOME SEED [SNAPSHOT...]   (the snapshots the parent knows, by name)

#include "core/platform/Platform.h"
#include "core/BackupRestore.h"
#include "core/Books.h"
#include "core/ProgramFolder.h"
#include "core/RunTimeValues.h"
#include "core/TfrmDM.h"
#include "debts/logic/OpenAmountRecords.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/BulkBooking.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <unistd.h>

using namespace orvalo;

namespace {

void say(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::_Exit(3);
}

struct Effect
{
    QString table;
    qint64 id;
    std::optional<qint64> units; // nullopt: deleted
};

const QString Day = QStringLiteral("2024-02-10");
const QString Member = QStringLiteral("妈妈");
const QString Remark = QStringLiteral("r");

class Worker
{
public:
    Worker(TfrmDM &dm, const ProgramFolder &folder, unsigned seed, QStringList snapshots)
        : m_dm(dm), m_folder(folder), m_seed(seed), m_random(seed), m_snapshots(std::move(snapshots))
    {
    }

    void step()
    {
        const int s = pick(20);
        if (s == 0)
            backup();
        else if (s <= 2 && !m_snapshots.isEmpty())
            restore();
        else if (s == 3)
            bulkImport();
        else if (const int t = pick(6); t < 3)
            entry(t);
        else
            openAmount(OpenAmountKind::get(OpenAmountKind::Id(t - 3)));
    }

private:
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }
    qint64 between(qint64 low, qint64 high) { return std::uniform_int_distribution<qint64>(low, high)(m_random); }
    QString account() { return m_accounts[pick(3)]; }
    static QString plain(qint64 units) { return Money::fromUnits(units).toPlain(); }

    // The ID the next row of a table will get.
    qint64 nextId(const QString &table)
    {
        return m_dm.db().scalarInt(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), table).value_or(0)
            + 1;
    }

    QList<qint64> ids(const QString &table)
    {
        QList<qint64> result;
        Statement st = m_dm.db().prepare(QStringLiteral("SELECT ID FROM %1 WHERE BName = '家' ORDER BY ID").arg(table));
        while (st.next())
            result << st.integer(0);
        return result;
    }

    // Announces the operation, runs it, and acknowledges it after its commit.
    static void perform(const QString &operation, const QList<Effect> &effects, const std::function<void()> &run)
    {
        QString line = operation;
        for (const Effect &e : effects)
            line += QStringLiteral(" %1:%2:%3").arg(e.table).arg(e.id).arg(e.units ? QString::number(*e.units) : "-");
        say(QStringLiteral("begin ") + line);
        run();
        say(QStringLiteral("ok ") + line);
    }

    // A new row must get the ID announced for it.
    static void expectId(qint64 actual, qint64 announced)
    {
        if (actual != announced)
            std::_Exit(4);
    }

    QString snapshotPath(const QString &name) const
    {
        return m_folder.path(QStringLiteral("snapshots/%1.hbq").arg(name));
    }

    void backup()
    {
        const QString name = QStringLiteral("s%1-%2").arg(m_seed).arg(++m_backups);
        QDir().mkpath(m_folder.path(QStringLiteral("snapshots")));
        perform(QStringLiteral("backup ") + name, {}, [&] { BackupRestore::backup(m_dm.db(), snapshotPath(name)); });
        m_snapshots << name;
    }

    void restore()
    {
        const QString name = m_snapshots.at(pick(int(m_snapshots.size())));
        perform(QStringLiteral("restore ") + name, {},
                [&] { BackupRestore::restore(m_dm.db(), m_folder, snapshotPath(name)); });
    }

    void entry(int t)
    {
        static const QString tables[3] = {QStringLiteral("InTable"), QStringLiteral("OutTable"), QStringLiteral("ChangeT")};
        const QString table = tables[t];
        // Only the rows this worker posted: returns book profits into the income and expense tables.
        Statement st = m_dm.db().prepare(
            QStringLiteral("SELECT ID FROM %1 WHERE BName = '家' AND %2 ORDER BY ID")
                .arg(table, t == 2 ? QStringLiteral("1") : QStringLiteral("Remark = 'r'")));
        QList<qint64> posted;
        while (st.next())
            posted << st.integer(0);
        const int action = posted.isEmpty() ? 0 : pick(10); // 0-4 add, 5-7 modify, 8-9 delete
        const qint64 units = between(1, 1000000);
        const QString from = account();
        const QString to = m_accounts[(m_accounts.indexOf(from) + 1 + pick(2)) % 3];
        const PostingInput posting{Day, t == 0 ? QStringLiteral("工资") : QStringLiteral("食品"), plain(units), from,
                                   Member, Remark};
        const TransferInput transfer{Day, from, to, plain(units), Member, Remark};
        Postings postings(m_dm, t == 0 ? PostingKind::income() : PostingKind::expense());
        Transfers transfers(m_dm);
        if (action < 5) {
            const qint64 id = nextId(table);
            perform(QStringLiteral("add"), {{table, id, units}},
                    [&] { expectId(t == 2 ? transfers.save(transfer) : postings.save(posting), id); });
        } else if (action < 8) {
            const qint64 id = posted.at(pick(int(posted.size())));
            perform(QStringLiteral("modify"), {{table, id, units}}, [&] {
                if (t == 2)
                    transfers.modify(id, transfer);
                else
                    postings.modify(id, posting);
            });
        } else {
            const qint64 id = posted.at(pick(int(posted.size())));
            perform(QStringLiteral("delete"), {{table, id, std::nullopt}}, [&] {
                if (t == 2)
                    transfers.remove(id);
                else
                    postings.remove(id);
            });
        }
    }

    // Many income and expense rows booked in one bulk run, as an import books them: all or none.
    void bulkImport()
    {
        qint64 next[2] = {nextId(QStringLiteral("InTable")), nextId(QStringLiteral("OutTable"))};
        QList<Effect> effects;
        QList<std::pair<int, PostingInput>> rows;
        const int count = 1 + pick(200);
        for (int i = 0; i < count; ++i) {
            const int t = pick(2);
            const qint64 units = between(1, 1000000);
            effects << Effect{t == 0 ? QStringLiteral("InTable") : QStringLiteral("OutTable"), next[t]++, units};
            rows.append({t, PostingInput{Day, t == 0 ? QStringLiteral("工资") : QStringLiteral("食品"), plain(units), account(),
                                         Member, Remark}});
        }
        perform(QStringLiteral("import"), effects, [&] {
            BulkBooking booking(m_dm);
            for (const auto &[t, input] : rows)
                booking.importPosting(t == 0 ? PostingKind::income() : PostingKind::expense(), input);
            booking.commit();
        });
    }

    // The income or expense row a return's profit (or the delete of one) books, when it books one.
    void profitEntry(QList<Effect> &effects, qint64 profit)
    {
        if (profit > 0)
            effects << Effect{QStringLiteral("InTable"), nextId(QStringLiteral("InTable")), profit};
        else if (profit < 0)
            effects << Effect{QStringLiteral("OutTable"), nextId(QStringLiteral("OutTable")), -profit};
    }

    void openAmount(const OpenAmountKind &kind)
    {
        enum Op { Add, Modify, Delete, Record, DeleteRecord, Increase, Decrease, WriteOff };
        static const Op weights[] = {Add,    Add,    Add,          Add,          Modify,   Modify,   Delete,
                                     Record, Record, Record,       Record,       DeleteRecord, DeleteRecord,
                                     Increase, Increase, Decrease, Decrease,     WriteOff};
        OpenAmounts rows(m_dm, kind);
        OpenAmountRecords records(m_dm, kind);
        const QList<qint64> rowIds = ids(kind.table);
        const QList<qint64> recordIds = ids(kind.recordTable);
        Op op = rowIds.isEmpty() ? Add : weights[pick(int(std::size(weights)))];
        const qint64 units = between(1, 1000000);
        const QString name = kind.id == OpenAmountKind::Investment ? QStringLiteral("基金") : QStringLiteral("老王");
        if (op == Add) {
            const qint64 id = nextId(kind.table);
            perform(QStringLiteral("add"), {{kind.table, id, units}}, [&] {
                expectId(rows.save({Day, name, plain(units), account(), Member, Remark}), id);
            });
            return;
        }
        OpenAmounts::Row row = rows.requireRow(rowIds.at(pick(int(rowIds.size()))));
        const qint64 open = row.amount.units();
        const bool hasRecords = !records.records(row.id).isEmpty();
        if (op == Delete && hasRecords)
            op = DeleteRecord;
        if (op == DeleteRecord && recordIds.isEmpty())
            op = Record;
        if (op == Record && open <= 0)
            op = Increase;
        if (op == WriteOff && kind.id != OpenAmountKind::Credit)
            op = Decrease;

        switch (op) {
        case Add:
            break;
        case Modify:
            perform(QStringLiteral("modify"), {{kind.table, row.id, units}},
                    [&] { rows.modify(row.id, {Day, name, plain(units), account(), Member, Remark}); });
            break;
        case Delete:
            perform(QStringLiteral("delete"), {{kind.table, row.id, std::nullopt}}, [&] { rows.remove(row.id); });
            break;
        case Record: {
            const qint64 recordId = nextId(kind.recordTable);
            if (kind.id == OpenAmountKind::Investment) {
                const qint64 principal = between(0, open);
                const qint64 profit = between(-500000, 500000);
                QList<Effect> effects{{kind.table, row.id, open - principal}, {kind.recordTable, recordId, principal}};
                profitEntry(effects, profit);
                perform(QStringLiteral("return"), effects, [&] {
                    expectId(records.giveReturn(row.id, {Day, plain(principal), plain(profit), account(), Member, Remark}),
                             recordId);
                });
            } else {
                const qint64 amount = between(1, open);
                perform(QStringLiteral("repay"), {{kind.table, row.id, open - amount}, {kind.recordTable, recordId, amount}},
                        [&] { expectId(records.repay(row.id, {Day, plain(amount), account(), Member, Remark}), recordId); });
            }
            break;
        }
        case DeleteRecord: {
            const OpenAmountRecords::Record r = *records.record(recordIds.at(pick(int(recordIds.size()))));
            const qint64 parentOpen = rows.requireRow(r.parent).amount.units();
            QList<Effect> effects{{kind.recordTable, r.id, std::nullopt}, {kind.table, r.parent, parentOpen + r.amount.units()}};
            profitEntry(effects, -r.profit.units());
            perform(QStringLiteral("delete-record"), effects, [&] { records.remove(r.id); });
            break;
        }
        case Increase:
        case Decrease: {
            const qint64 change = op == Increase ? units : -units;
            const qint64 changeId = nextId(kind.changeTable);
            const RecordInput input{Day, plain(units), account(), Member, Remark};
            perform(op == Increase ? QStringLiteral("increase") : QStringLiteral("decrease"),
                    {{kind.table, row.id, open + change}, {kind.changeTable, changeId, change}}, [&] {
                        expectId(op == Increase ? rows.increase(row.id, input) : rows.decrease(row.id, input), changeId);
                    });
            break;
        }
        case WriteOff:
            perform(QStringLiteral("writeoff"), {{kind.table, row.id, 0}}, [&] { records.writeOff(row.id); });
            break;
        }
    }

    TfrmDM &m_dm;
    ProgramFolder m_folder;
    unsigned m_seed;
    std::mt19937 m_random;
    QStringList m_snapshots;
    int m_backups = 0;
    const QStringList m_accounts = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    platform::writeStandardStreamsAsBytes(); // the test reads "ready\n" and acknowledgements as written
    if (argc < 3)
        return 2;
    RunTimeValues values;
    values.TodayText = Day;
    TfrmDM dm(values);
    // Qt's arguments: on Windows argv is in the ANSI code page, which cannot spell every folder.
    const QStringList arguments = QCoreApplication::arguments();
    const ProgramFolder folder(arguments[1]);
    dm.openDatabase(folder.databasePath());
    Books(dm).enter(QStringLiteral("家"), QString());
    QStringList snapshots;
    for (int i = 3; i < argc; ++i)
        snapshots << arguments[i];
    Worker worker(dm, folder, unsigned(std::stoul(argv[2])), snapshots);
    say(QStringLiteral("ready"));
    for (;;)
        worker.step();
}
