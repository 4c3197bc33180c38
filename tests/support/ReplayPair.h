#pragma once

#include "sync/journal/OpKinds.h"
#include "sync/journal/ReplayContext.h"
#include "sync/journal/SyncJournal.h"
#include "sync/journal/SyncNames.h"
#include "tests/support/TestFolder.h"

#include <QCborMap>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace orvalo::test {

// One synced book twice from one genesis: the origin, where use cases run, and a mirror that replays
// the origin's ops through their kinds' appliers. Both are made by the same steps and enabled by the
// same device at the same clock, so their genesis is one; after a replay the two books must be equal
// row for row, op for op.
class ReplayPair
{
public:
    using Setup = std::function<void(TestFolder &)>;

    ReplayPair(const QString &book, const Setup &setup)
    {
        for (TestFolder *f : {&m_origin, &m_mirror}) {
            f->values().CurrentBook = book;
            f->values().TodayText = QStringLiteral("2025-03-08");
            f->values().wallClock = [this] { return m_wall; };
            setup(*f);
            sync::SyncJournal::enable(f->db(), book, device(), f->values().wallClock, f->values().TodayText);
        }
    }

    TestFolder &origin() { return m_origin; }
    TestFolder &mirror() { return m_mirror; }
    // The clock both devices read; each op of the origin a millisecond later.
    void tick() { ++m_wall; }

    std::vector<sync::OpRecord> ops(TestFolder &f)
    {
        return sync::SyncJournal::ops(f.db(), sync::SyncJournal::synced(f.db())->gid);
    }

    // Replays into the mirror the origin's ops it does not have, in canonical order.
    void replay()
    {
        for (const sync::OpRecord &op : ops(m_origin)) {
            if (sync::SyncJournal::has(m_mirror.db(), op.id))
                continue;
            const sync::Applier apply = sync::applierFor(op.kind);
            if (!apply)
                throw std::logic_error("no applier for " + op.kind.toStdString());
            sync::ReplayContext context(m_mirror.dm(), op);
            apply(context);
            if (!context.stored())
                throw std::logic_error(op.kind.toStdString() + " replayed without storing its op");
        }
    }

    // The first line in which the two books differ, or "" when they are equal.
    std::string difference()
    {
        const QStringList a = wholeBook(m_origin.db()).split(QLatin1Char('\n'));
        const QStringList b = wholeBook(m_mirror.db()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
            const QString left = a.value(i), right = b.value(i);
            if (left != right)
                return QStringLiteral("origin: %1\nmirror: %2").arg(left, right).toStdString();
        }
        return {};
    }

    static sync::DeviceId device()
    {
        return *sync::DeviceId::fromBytes(QByteArray("\x21\x32\x43\x54\x65\x76\x87\x98", 8));
    }

private:
    qint64 m_wall = 1741392000000;
    TestFolder m_origin, m_mirror;
};

// One use case run on the origin: its op's kind, the arguments the op must carry (worked out before
// the run, as rows it names may be gone after) and the table of the row it edits, if any: that row's
// version before the run must be the op's base. The edited row is the "row" argument, or the row
// editedRow gives for an op that names its row by its own key.
struct OpCase
{
    const char *kind;
    std::function<void()> run;
    std::function<QCborMap()> args;
    QString edits = {};
    std::function<QCborValue()> editedRow = {};
};

// Runs the cases in order on the origin, each recording exactly one op as its case says.
inline void runCases(ReplayPair &pair, const std::vector<OpCase> &cases)
{
    Database &db = pair.origin().db();
    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.kind);
        const QCborMap expected = c.args();
        std::optional<std::pair<sync::Gid, sync::OpId>> base;
        if (!c.edits.isEmpty()) {
            const QCborValue named = c.editedRow ? c.editedRow() : expected.value(QStringLiteral("row"));
            const auto row = sync::Gid::fromBytes(named.toByteArray());
            ASSERT_TRUE(row);
            const auto local = sync::localRow(db, c.edits, *row);
            ASSERT_TRUE(local);
            base.emplace(*row, *sync::SyncJournal::versionOf(db, c.edits, *local));
        }
        const size_t before = pair.ops(pair.origin()).size();
        pair.tick();
        c.run();
        const std::vector<sync::OpRecord> after = pair.ops(pair.origin());
        ASSERT_EQ(after.size(), before + 1);
        const sync::OpRecord &op = after.back();
        EXPECT_EQ(op.kind, QLatin1String(c.kind));
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            EXPECT_EQ(op.args.value(it.key()), it.value()) << it.key().toString().toStdString();
        if (base) {
            ASSERT_EQ(op.base.count(base->first), 1u);
            EXPECT_EQ(op.base.at(base->first), base->second);
        }
    }
}

} // namespace orvalo::test
