/*
 * Exercises the value types that sync rests on, without a database: ids and their byte forms, the
 * clock that stamps ops, the encoding of an op, and the order ops sort in. Two helpers supply
 * fixed input and the tests share no other state, so they can run alone or in any order. What they
 * pin down is that equal content gives equal bytes, and that ids, stamps and ops have one order
 * whatever the input order was.
 */
#include "sync/logic/CanonicalCbor.h"
#include "sync/logic/Gid.h"
#include "sync/logic/HybridClock.h"
#include "sync/logic/OpRecord.h"

#include <QCborArray>
#include <QCborMap>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace orvalo::sync;

namespace {

// The last seven bytes are fixed, so ids built here sort by `first` alone.
DeviceId device(quint8 first)
{
    DeviceId d;
    d.bytes = {first, 2, 3, 4, 5, 6, 7, 8};
    return d;
}

OpRecord sampleOp()
{
    OpRecord op;
    op.id = {.device = device(9), .seq = 1234567};
    op.hlc = HlcStamp::make(1741392000123, 7);
    // The second dependency is the op just before this one on its own device: 1234567 − 1 =
    // 1234566.
    op.deps = {{device(1), 40}, {device(9), 1234566}};
    op.book = Gid({.device = device(1), .seq = 1}, 0);
    op.kind = QStringLiteral("posting.modify");
    op.today = QStringLiteral("2025-03-08");
    op.args.insert(QStringLiteral("amount"), qint64(-1250000));
    op.args.insert(QStringLiteral("remark"), QStringLiteral("菜市场"));
    op.args.insert(QStringLiteral("account"),
                   QCborArray{QCborValue(Gid({.device = device(1), .seq = 3}, 2).toBytes()), QStringLiteral("现金")});
    op.base = {{Gid({.device = device(1), .seq = 5}, 0), OpId{.device = device(1), .seq = 5}}};
    return op;
}

} // namespace

TEST(SyncIdentity, GidCarriesItsOpAndOrdinalAndSortsByThem)
{
    const OpId op{.device = device(0xab), .seq = OpId::MaxSeq};
    const Gid gid(op, Gid::MaxOrdinal);
    EXPECT_EQ(gid.toBytes().size(), 16);
    EXPECT_EQ(gid.op(), op);
    EXPECT_EQ(gid.ordinal(), Gid::MaxOrdinal);
    EXPECT_EQ(Gid::fromBytes(gid.toBytes()), gid);
    EXPECT_EQ(Gid::fromHex(gid.toHex()), gid);
    EXPECT_TRUE(gid.toBytes().startsWith(op.toBytes()));

    // Byte order is (device, seq, ordinal) order.
    const Gid a({.device = device(1), .seq = 255}, 9), b({.device = device(1), .seq = 256}, 0);
    // 255 to 256 carries into a second byte: stored low byte first, 256 would begin with a zero
    // byte and sort before 255. The ordinals 9 and 0 run the other way, so seq must outrank
    // ordinal.
    EXPECT_LT(a, b);
    EXPECT_LT(a.toBytes(), b.toBytes());

    EXPECT_THROW(Gid(op, Gid::MaxOrdinal + 1), std::out_of_range);
    // An OpId can hold an out-of-range seq; the check comes when it is turned into bytes, and 0 is
    // already too low.
    EXPECT_THROW((OpId{.device = device(1), .seq = 0}.toBytes()), std::out_of_range);
    EXPECT_THROW((OpId{.device = device(1), .seq = OpId::MaxSeq + 1}.toBytes()), std::out_of_range);
    EXPECT_FALSE(Gid::fromBytes(QByteArray(15, 'x')));
    EXPECT_FALSE(Gid::fromBytes(QByteArray(16, '\0'))); // no device, seq 0
    EXPECT_FALSE(Gid::fromHex(QStringLiteral("zz") + QString(30, u'0')));
    EXPECT_NE(DeviceId::random(), DeviceId::random());
}

TEST(SyncClock, StampsOnlyGrowWhateverTheWallClockDoes)
{
    qint64 wall = 1000;
    HybridClock clock([&] { return wall; });
    const struct
    {
        qint64 wall;
        quint64 ms, counter;
    } steps[] = {
        {1000, 1000, 0},
        {1000, 1000, 1}, // the same millisecond counts up
        {1005, 1005, 0},
        {10, 1005, 1},   // the clock jumped back: keep counting from the last reading
        {-50, 1005, 2},  // before the epoch
        {2000, 2000, 0},
    };
    // One clock runs through all the steps, so a row depends on those above it: reading 10 gives
    // 1005 with counter 1 because 1005 with counter 0 was already issued.
    for (const auto &s : steps) {
        wall = s.wall;
        const HlcStamp t = clock.tick();
        EXPECT_EQ(t.ms(), s.ms) << s.wall;
        EXPECT_EQ(t.counter(), s.counter) << s.wall;
    }

    // A stamp received from a device whose clock runs ahead: the next local op sorts after it.
    const HlcStamp remote = HlcStamp::make(900000, 3);
    clock.receive(remote);
    wall = 2001;
    EXPECT_GT(clock.tick(), remote);
    clock.receive(HlcStamp::make(5, 0)); // an older one changes nothing
    // The tick at wall time 2001 was behind 900000, so it kept the remote millisecond and raised
    // the counter from 3 to 4.
    EXPECT_EQ(clock.last(), HlcStamp::make(900000, 4));

    // A full counter moves on to the next millisecond, still later.
    HybridClock busy([] { return qint64(7); }, HlcStamp::make(7, HlcStamp::MaxCounter));
    EXPECT_EQ(busy.tick(), HlcStamp::make(8, 0));
    HybridClock end([] { return qint64(0); }, HlcStamp::make(HlcStamp::MaxMs, HlcStamp::MaxCounter));
    // With both parts at their maximum no later stamp exists, and tick() throws instead of
    // wrapping to an earlier one.
    EXPECT_THROW(end.tick(), std::overflow_error);
}

TEST(SyncOpRecord, EncodesCanonicallyAndReadsBackOnlyCanonicalBytes)
{
    const OpRecord op = sampleOp();
    const QByteArray bytes = op.encode();
    EXPECT_EQ(OpRecord::decode(bytes), op);

    // The same content assembled in another order is the same bytes.
    OpRecord reordered = op;
    reordered.args = QCborMap();
    reordered.args.insert(QStringLiteral("account"), op.args.value(QStringLiteral("account")));
    reordered.args.insert(QStringLiteral("remark"), op.args.value(QStringLiteral("remark")));
    reordered.args.insert(QStringLiteral("amount"), op.args.value(QStringLiteral("amount")));
    EXPECT_EQ(reordered.encode(), bytes);

    // Qt's own encoder keeps insertion order and so is not canonical: the reader refuses it.
    QCborMap m = QCborValue::fromCbor(bytes).toMap();
    QCborMap shuffled;
    for (auto it = m.constEnd(); it != m.constBegin();) {
        --it;
        shuffled.insert(it.key(), it.value());
    }
    EXPECT_FALSE(OpRecord::decode(QCborValue(shuffled).toCbor()));

    const struct
    {
        const char *what;
        QByteArray bytes;
    } refused[] = {
        {"trailing byte", bytes + QByteArray(1, '\0')},
        {"cut short", bytes.left(bytes.size() - 1)},
        {"empty", QByteArray()},
        {"not a map", *CanonicalCbor::encode(QCborArray{1, 2})},
        {"long form of a small integer", QByteArray::fromHex("a1616118" "05")},
    };
    for (const auto &r : refused)
        EXPECT_FALSE(OpRecord::decode(r.bytes)) << r.what;

    OpRecord badDate = op;
    badDate.today = QStringLiteral("8.3.2025");
    // encode() lets the malformed date through; decode() is where it is refused.
    EXPECT_FALSE(OpRecord::decode(badDate.encode()));

    OpRecord withFloat = op;
    // insert() on an existing key replaces its value, so the amount becomes a double, which
    // encode() rejects by throwing.
    withFloat.args.insert(QStringLiteral("amount"), 12.5);
    EXPECT_THROW(withFloat.encode(), std::invalid_argument);
}

TEST(SyncOpRecord, CanonicalOrderIsHlcThenDeviceThenSeq)
{
    auto make = [](quint64 ms, quint64 counter, quint8 dev, quint64 seq) {
        OpRecord op;
        op.id = {.device = device(dev), .seq = seq};
        op.hlc = HlcStamp::make(ms, counter);
        return op;
    };
    // Neighbours are chosen so that a lower-ranked field points the other way: counter 0 beats
    // device 9 against 1, device 1 beats seq 70 against 1, and ms 100 beats counter 1 against 0.
    const std::vector<OpRecord> expected = {
        make(100, 0, 9, 50), make(100, 1, 1, 70), make(100, 1, 2, 1), make(100, 1, 2, 2), make(101, 0, 1, 3),
    };
    std::vector<OpRecord> ops = expected;
    // A fixed seed repeats the same shuffles on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(ops.begin(), ops.end(), random);
        std::sort(ops.begin(), ops.end(), CanonicalOrder{});
        ASSERT_EQ(ops, expected);
    }
}
