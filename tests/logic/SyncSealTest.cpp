/*
 * Checks that a household's key file opens only with its password and at an accepted key
 * derivation cost, and that sealed segments of ops hide their content, open back unchanged and are
 * refused when altered or out of place. The helpers make a run of consecutive ops for one device,
 * seal it with a household's keys and build the matching input for opening it. The refusal tests
 * then start from that good pair and change one thing, so that the reason reported points at one
 * check. Segments form a chain: sealing a later one takes the hash of the one before, so the first
 * must exist already.
 */
#include "sync/logic/HouseholdKey.h"
#include "sync/logic/Segment.h"
#include "sync/logic/Subkeys.h"

#include <QCborArray>
#include <gtest/gtest.h>

using namespace orvalo::sync;

namespace {

const QByteArray Password = QByteArrayLiteral("马家 2025 的账");

// Gives count ops with consecutive sequence numbers from firstSeq, so postings(d, 3, 2) continues
// where postings(d, 1, 2) ended. Nothing in them is random, which lets a test compare the opened
// ops with the sealed ones as a whole.
std::vector<OpRecord> postings(const DeviceId &device, quint64 firstSeq, int count)
{
    std::vector<OpRecord> ops;
    for (int i = 0; i < count; ++i) {
        OpRecord op;
        op.id = {.device = device, .seq = firstSeq + quint64(i)};
        op.hlc = HlcStamp::make(1741392000000 + quint64(i), 0);
        // Each op depends on the one before it: seq 3 on seq 2. For seq 1 nothing is subtracted,
        // which leaves a dependency on itself, and the next statement removes it, since a device's
        // first op has nothing to wait for.
        op.deps = {{device, firstSeq + quint64(i) - (firstSeq + quint64(i) > 1 ? 1 : 0)}};
        if (op.id.seq == 1)
            op.deps.clear();
        op.book = Gid({.device = device, .seq = 1}, 0);
        op.kind = QStringLiteral("posting.save");
        op.today = QStringLiteral("2025-03-08");
        op.args.insert(QStringLiteral("table"), QStringLiteral("OutTable"));
        op.args.insert(QStringLiteral("amount"), qint64(86420000 + i)); // 8642.0000
        op.args.insert(QStringLiteral("account"), QCborArray{QCborValue(QByteArray(16, 'a')), QStringLiteral("招商银行卡")});
        op.args.insert(QStringLiteral("remark"), QStringLiteral("给外婆买的助听器"));
        ops.push_back(op);
    }
    return ops;
}

struct Household
{
    // The id is the same in every Household while the key and the device are fresh ones. Two
    // instances therefore differ by their keys, not by their id.
    QByteArray id = QByteArray(16, 'h');
    SecretKey key = SecretKey::random();
    DeviceKeys device = DeviceKeys::generate();
    // Must stay declared after key: members are initialised in the order of declaration, and this
    // one is derived from key. The last argument is the epoch, the same 0 that seal() writes.
    SecretKey segmentKey = deriveSubkey(key, SubkeyPurpose::Segment, 0);

    // An empty previous makes the device's first segment. The tests open such a segment by
    // expecting a previous hash of HashSize zero bytes.
    QByteArray seal(const std::vector<OpRecord> &ops, const QByteArray &previous = {}) const
    {
        return Segment::seal({.householdId = id, .device = device, .epoch = 0, .segmentKey = segmentKey,
                              .previousHash = previous, .ops = ops});
    }
    // Names the household, device and keys that seal() used, so a refusal comes from what the test
    // changed. Without an argument it names no expected previous hash.
    Segment::OpenInput reader(std::optional<QByteArray> previous = std::nullopt) const
    {
        return {.householdId = id, .device = device.id, .devicePublicKey = device.publicKey, .segmentKey = segmentKey,
                .expectedPreviousHash = previous};
    }
};

} // namespace

TEST(SyncHouseholdKey, OpensOnlyWithThePasswordAndAHouseholdCost)
{
    const QByteArray file = HouseholdKey::create(Password, KdfParams::weakForTests());
    const auto opened = HouseholdKey::open(file, Password, KdfFloor::WeakAllowedForTests);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->householdId.size(), 16);

    HouseholdKey::Refusal why{};
    // The last character is 帐 where Password has 账, so a password that merely looks alike is
    // refused.
    EXPECT_FALSE(HouseholdKey::open(file, "马家 2025 的帐", KdfFloor::WeakAllowedForTests, &why));
    EXPECT_EQ(why, HouseholdKey::Refusal::WrongPasswordOrAltered);
    // The weak cost is for tests; a household's folder must not be accepted with it.
    EXPECT_FALSE(HouseholdKey::open(file, Password, KdfFloor::Household, &why));
    EXPECT_EQ(why, HouseholdKey::Refusal::TooWeak);
    // One flipped bit keeps the file's length and layout, so the refusal is the same as for a
    // wrong password. The id is covered as well as the sealed key. A file one byte short, below,
    // is told apart as Malformed.
    for (qsizetype at : {qsizetype(10), qsizetype(50), file.size() - 1}) { // id, salt, sealed key
        QByteArray altered = file;
        altered[at] = char(altered[at] ^ 1);
        EXPECT_FALSE(HouseholdKey::open(altered, Password, KdfFloor::WeakAllowedForTests, &why)) << at;
        EXPECT_EQ(why, HouseholdKey::Refusal::WrongPasswordOrAltered) << at;
    }
    EXPECT_FALSE(HouseholdKey::open(file.chopped(1), Password, KdfFloor::WeakAllowedForTests, &why));
    EXPECT_EQ(why, HouseholdKey::Refusal::Malformed);

    // A new password wraps the same key.
    const QByteArray rewrapped = HouseholdKey::wrap(opened->householdId, opened->key, "新密码", KdfParams::weakForTests());
    // wrap() returns a new file and leaves the old bytes as they are, so the old password is
    // refused for the new file only.
    EXPECT_FALSE(HouseholdKey::open(rewrapped, Password, KdfFloor::WeakAllowedForTests));
    const auto again = HouseholdKey::open(rewrapped, "新密码", KdfFloor::WeakAllowedForTests);
    ASSERT_TRUE(again);
    // Segment keys are derived from this key, so it has to survive a change of password for
    // earlier segments to stay readable.
    EXPECT_TRUE(again->key == opened->key);
    EXPECT_EQ(again->householdId, opened->householdId);

    // The household cost itself passes the household floor.
    const QByteArray real = HouseholdKey::create(Password, KdfParams::household());
    EXPECT_TRUE(HouseholdKey::open(real, Password, KdfFloor::Household));
}

TEST(SyncSegment, SealsOpsSoNothingOfTheBookShowsAndOpensThemBack)
{
    const Household h;
    const auto ops = postings(h.device.id, 1, 3);
    const QByteArray file = h.seal(ops);
    // The size is a whole number of buckets, so it tells the amount of content only roughly.
    EXPECT_EQ(file.size() % Segment::Bucket, 0);

    // Looks for whole values and for pieces of them, since a piece left readable would give the
    // book away too.
    const QByteArray clear[] = {
        QByteArrayLiteral("给外婆买的助听器"), QByteArrayLiteral("助听器"), QByteArrayLiteral("招商银行"),
        QByteArrayLiteral("OutTable"), QByteArrayLiteral("posting"), QByteArrayLiteral("2025-03-08"),
        QByteArrayLiteral("86420000"), QByteArrayLiteral("\x1a\x05\x26\xa1\x20"), // the amount as CBOR
        QByteArray(16, 'a'),
    };
    for (const QByteArray &text : clear)
        EXPECT_FALSE(file.contains(text)) << text.toStdString();

    Segment::Refusal why{};
    const auto opened = Segment::open(file, h.reader(QByteArray(Segment::HashSize, '\0')), &why);
    ASSERT_TRUE(opened) << int(why);
    EXPECT_EQ(opened->ops, ops);
    EXPECT_EQ(opened->header.firstSeq, 1u);
    EXPECT_EQ(opened->header.lastSeq, 3u);
    // The hash handed back is that of the whole file, the value the device's next segment has to
    // be sealed with.
    EXPECT_EQ(opened->hash, Segment::hash(file));

    // A hundred ops fit in few buckets: well under 400 bytes each, padding included.
    const QByteArray hundred = h.seal(postings(h.device.id, 1, 100));
    EXPECT_LT(hundred.size(), 100 * 400);
}

TEST(SyncSegment, RefusesWhatWasAlteredCutOrIsNotTheDevicesNextSegment)
{
    const Household h;
    const QByteArray first = h.seal(postings(h.device.id, 1, 2));
    // Continues at seq 3 and carries the hash of first, so it is valid only as the successor of
    // that very file.
    const QByteArray second = h.seal(postings(h.device.id, 3, 2), Segment::hash(first));

    // Any flipped byte, anywhere.
    for (qsizetype at = 0; at < first.size(); ++at) {
        QByteArray altered = first;
        altered[at] = char(altered[at] ^ 0x40);
        // Stops at the first byte that slips through, which the message names, instead of
        // reporting a failure for every position.
        ASSERT_FALSE(Segment::open(altered, h.reader())) << at;
    }
    // Half-arrived files.
    for (qsizetype length : {qsizetype(0), qsizetype(100), first.size() / 2, first.size() - Segment::Bucket,
                             first.size() - 1})
        EXPECT_FALSE(Segment::open(first.left(length), h.reader())) << length;

    Segment::Refusal why{};
    EXPECT_TRUE(Segment::open(second, h.reader(Segment::hash(first))));
    // The segment itself is intact. It is refused because the reader expects a first segment, so
    // one left out before it is noticed.
    EXPECT_FALSE(Segment::open(second, h.reader(QByteArray(Segment::HashSize, '\0')), &why));
    EXPECT_EQ(why, Segment::Refusal::BrokenChain);

    const Household other;
    // Each row departs from the right input in one respect and expects the refusal for it. Another
    // device brings its own public key along; the row after it keeps the device and changes the
    // public key alone, which moves the refusal from the device to the signature.
    const struct
    {
        const char *what;
        Segment::OpenInput input;
        Segment::Refusal expected;
    } foreign[] = {
        {"another household", {.householdId = other.id + "x", .device = h.device.id, .devicePublicKey = h.device.publicKey,
                               .segmentKey = h.segmentKey, .expectedPreviousHash = {}}, Segment::Refusal::OtherHousehold},
        {"another device", {.householdId = h.id, .device = other.device.id, .devicePublicKey = other.device.publicKey,
                            .segmentKey = h.segmentKey, .expectedPreviousHash = {}}, Segment::Refusal::UnknownDevice},
        {"signed by a key not the device's", {.householdId = h.id, .device = h.device.id,
                                              .devicePublicKey = other.device.publicKey, .segmentKey = h.segmentKey,
                                              .expectedPreviousHash = {}}, Segment::Refusal::BadSignature},
        {"another epoch's key", {.householdId = h.id, .device = h.device.id, .devicePublicKey = h.device.publicKey,
                                 .segmentKey = deriveSubkey(h.key, SubkeyPurpose::Segment, 1),
                                 .expectedPreviousHash = {}}, Segment::Refusal::CannotDecrypt},
    };
    for (const auto &f : foreign) {
        EXPECT_FALSE(Segment::open(first, f.input, &why)) << f.what;
        EXPECT_EQ(why, f.expected) << f.what;
    }

    // A device seals only its own consecutive ops.
    EXPECT_THROW(h.seal(postings(other.device.id, 1, 1)), std::invalid_argument);
    auto gap = postings(h.device.id, 1, 3);
    // Leaves seqs 1 and 3, both the device's own but no longer consecutive.
    gap.erase(gap.begin() + 1);
    EXPECT_THROW(h.seal(gap), std::invalid_argument);
    // The same device has another pseudonym under another household's key, and the pseudonym does
    // not contain the device id in hex.
    EXPECT_NE(devicePseudonym(h.key, h.device.id), devicePseudonym(other.key, h.device.id));
    EXPECT_FALSE(devicePseudonym(h.key, h.device.id).contains(h.device.id.toHex()));
}
