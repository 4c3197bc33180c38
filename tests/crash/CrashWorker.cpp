// The child of the crash test: posts, modifies and deletes at random on the book "家" of a program
// folder until it is killed. Before each operation it prints "begin ..." and after its commit "ok ...",
// each line with one write, so the parent knows what was acknowledged and what may be half way.
//
//   crash_worker HOME SEED

#include "core/Books.h"
#include "core/ProgramFolder.h"
#include "core/RunTimeValues.h"
#include "core/TfrmDM.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"

#include <QCoreApplication>
#include <cstdio>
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    RunTimeValues values;
    values.TodayText = QStringLiteral("2024-02-10");
    TfrmDM dm(values);
    dm.openDatabase(ProgramFolder(QString::fromLocal8Bit(argv[1])).databasePath());
    Books(dm).enter(QStringLiteral("家"), QString());
    std::mt19937 random(std::stoul(argv[2]));
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    const QStringList accounts = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};

    Postings income(dm, PostingKind::income()), expense(dm, PostingKind::expense());
    Transfers transfers(dm);
    QList<qint64> ids[3];
    for (const auto &row : income.rows())
        ids[0] << row.id;
    for (const auto &row : expense.rows())
        ids[1] << row.id;
    for (const auto &row : transfers.rows())
        ids[2] << row.id;
    const QString tables[3] = {QStringLiteral("InTable"), QStringLiteral("OutTable"), QStringLiteral("ChangeT")};
    say(QStringLiteral("ready"));

    for (;;) {
        const int t = pick(3);
        const int action = ids[t].isEmpty() ? 0 : pick(10); // 0-4 add, 5-7 modify, 8-9 delete
        const Money amount = Money::fromUnits(1 + pick(1000000));
        const QString amountText = amount.toPlain();
        const QString from = accounts[pick(3)];
        const QString to = accounts[(accounts.indexOf(from) + 1 + pick(2)) % 3];
        const PostingInput posting{QStringLiteral("2024-02-10"), t == 0 ? QStringLiteral("工资") : QStringLiteral("食品"),
                                   amountText, from, QStringLiteral("妈妈"), QStringLiteral("r")};
        const TransferInput transfer{QStringLiteral("2024-02-10"), from, to, amountText, QStringLiteral("妈妈"),
                                     QStringLiteral("r")};
        Postings &postings = t == 0 ? income : expense;
        const QString units = QString::number(amount.units());
        if (action < 5) {
            say(QStringLiteral("begin add %1 0 %2").arg(tables[t], units));
            const qint64 id = t == 2 ? transfers.save(transfer) : postings.save(posting);
            ids[t] << id;
            say(QStringLiteral("ok add %1 %2 %3").arg(tables[t]).arg(id).arg(units));
        } else if (action < 8) {
            const qint64 id = ids[t].at(pick(int(ids[t].size())));
            say(QStringLiteral("begin modify %1 %2 %3").arg(tables[t]).arg(id).arg(units));
            if (t == 2)
                transfers.modify(id, transfer);
            else
                postings.modify(id, posting);
            say(QStringLiteral("ok modify %1 %2 %3").arg(tables[t]).arg(id).arg(units));
        } else {
            const qint64 id = ids[t].takeAt(pick(int(ids[t].size())));
            say(QStringLiteral("begin delete %1 %2 0").arg(tables[t]).arg(id));
            if (t == 2)
                transfers.remove(id);
            else
                postings.remove(id);
            say(QStringLiteral("ok delete %1 %2 0").arg(tables[t]).arg(id));
        }
    }
}
