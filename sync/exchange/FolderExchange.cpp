#include "sync/exchange/FolderExchange.h"

#include "core/Database.h"
#include "sync/exchange/SealedRecord.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/logic/CanonicalCbor.h"
#include "sync/logic/Segment.h"
#include "sync/logic/Subkeys.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <deque>

namespace orvalo::sync {

namespace {

SyncJournal::BookState bookOf(Database &db, const DeviceIdentity &identity)
{
    const auto state = SyncJournal::synced(db);
    if (state && state->device != identity.keys.id)
        throw CopiedProgramFolder();
    if (!state || !identity.household)
        throw NotJoined();
    return *state;
}

SecretKey segmentKey(const DeviceIdentity &identity)
{
    return deriveSubkey(identity.household->key, SubkeyPurpose::Segment, 0);
}

// Per device, the highest seq held here (a device's ops are held without gaps: admission waits).
std::map<DeviceId, quint64> held(Database &db, const Gid &book)
{
    std::map<DeviceId, quint64> seqs;
    Statement st = db.prepare(QStringLiteral("SELECT theDevice, max(theSeq) FROM SyncOp WHERE theBook = ? GROUP BY theDevice"));
    st.bind(1, book.toBytes());
    while (st.next())
        if (const auto device = DeviceId::fromBytes(st.bytes(0)))
            seqs[*device] = quint64(st.integer(1));
    return seqs;
}

std::optional<QByteArray> storedRecord(Database &db, const OpId &id)
{
    Statement st = db.prepare(QStringLiteral("SELECT theRecord FROM SyncOp WHERE theDevice = ? AND theSeq = ?"));
    st.bind(1, id.device.toBytes());
    st.bind(2, qint64(id.seq));
    return st.next() ? std::optional(st.bytes(0)) : std::nullopt;
}

} // namespace

FolderExchange::FolderExchange(Database &db, DeviceIdentity &identity)
    : m_db(db), m_identity(identity), m_book(bookOf(db, identity)),
      m_folder(identity.household->folder, identity.household->id)
{
}

std::optional<QString> FolderExchange::syncedBook(Database &db)
{
    const auto state = SyncJournal::synced(db);
    return state ? std::optional(state->book) : std::nullopt;
}

QString FolderExchange::pseudonym() const
{
    return devicePseudonym(m_identity.household->key, m_identity.keys.id);
}

Roster FolderExchange::roster()
{
    bool changed = false;
    Roster roster = Roster::read(m_folder, *m_identity.household, firstDevice(), m_identity.pinned, &changed);
    if (changed)
        m_identity.save();
    return roster;
}

FolderExchange::Head FolderExchange::publishedHead(const QString &pseudonym) const
{
    const auto last = m_folder.lastOfRun(pseudonym);
    if (!last)
        return {};
    return {last->last, Segment::hash(SyncFolder::read(last->path, Segment::MaxFileSize).value_or(QByteArray()))};
}

int FolderExchange::publish()
{
    const QString me = pseudonym();
    const SecretKey key = segmentKey(m_identity);
    const QString recordPath = m_folder.deviceRecordPath(me);
    if (!QFile::exists(recordPath))
        SyncFolder::writeAtomically(recordPath, SealedRecord::seal(SealedRecord::Kind::Device, m_identity.household->id,
                                                                   m_identity.keys, key,
                                                                   Roster::devicePayload(m_identity.keys.id,
                                                                                         m_identity.keys.publicKey)));
    // The first device publishes where every other device starts: the book as genesis left it.
    const QString genesis = m_folder.genesisPath(m_book.gid.op());
    if (firstDevice() == m_identity.keys.id && !QFile::exists(genesis))
        SyncFolder::writeAtomically(genesis, SealedRecord::seal(SealedRecord::Kind::Snapshot, m_identity.household->id,
                                                                m_identity.keys, key,
                                                                GenesisSnapshot::of(m_db, m_book.gid)));
    Head head = publishedHead(me);
    std::vector<OpRecord> pending;
    Statement st = m_db.prepare(QStringLiteral("SELECT theRecord FROM SyncOp WHERE theBook = ? AND theDevice = ? "
                                               "AND theSeq > ? ORDER BY theSeq"));
    st.bind(1, m_book.gid.toBytes());
    st.bind(2, m_identity.keys.id.toBytes());
    st.bind(3, qint64(head.seq));
    while (st.next()) {
        const auto op = OpRecord::decode(st.bytes(0));
        if (!op)
            throw std::runtime_error("a stored op is damaged");
        pending.push_back(*op);
    }
    int sealed = 0;
    for (size_t at = 0; at < pending.size(); at += OpsPerSegment) {
        const std::vector<OpRecord> ops(pending.begin() + qsizetype(at),
                                        pending.begin() + qsizetype(std::min(pending.size(), at + OpsPerSegment)));
        const QByteArray file = Segment::seal({.householdId = m_identity.household->id,
                                               .device = m_identity.keys,
                                               .epoch = 0,
                                               .segmentKey = key,
                                               .previousHash = head.hash,
                                               .ops = ops});
        SyncFolder::writeAtomically(
            QDir(m_folder.deviceFolder(me)).filePath(SyncFolder::segmentName(ops.front().id.seq, ops.back().id.seq)),
            file);
        head = {ops.back().id.seq, Segment::hash(file)};
        sealed += int(ops.size());
    }
    return sealed;
}

FolderExchange::Collected FolderExchange::collect()
{
    Collected result;
    const SecretKey key = segmentKey(m_identity);
    std::map<DeviceId, std::deque<OpRecord>> read;
    const Roster admitted = roster();
    for (const Roster::Device &device : admitted.admitted()) {
        if (device.id == m_identity.keys.id)
            continue;
        quint64 expected = 1;
        QByteArray previous(Segment::HashSize, '\0');
        for (const SyncFolder::SegmentFile &file : m_folder.segments(device.pseudonym)) {
            if (file.first < expected)
                continue;
            if (file.first > expected)
                break;
            const auto bytes = SyncFolder::read(file.path, Segment::MaxFileSize);
            const auto opened = bytes ? Segment::open(*bytes, {.householdId = m_identity.household->id,
                                                               .device = device.id,
                                                               .devicePublicKey = device.publicKey,
                                                               .segmentKey = key,
                                                               .expectedPreviousHash = previous})
                                      : std::nullopt;
            const bool fits = opened && opened->header.firstSeq == file.first && opened->header.lastSeq == file.last
                && std::all_of(opened->ops.begin(), opened->ops.end(), [&](const OpRecord &op) { return op.book == m_book.gid; });
            if (!fits) {
                ++result.unreadable;
                break;
            }
            for (const OpRecord &op : opened->ops) {
                if (const auto stored = storedRecord(m_db, op.id)) {
                    if (*stored != op.encode())
                        ++result.cloned;
                    continue;
                }
                read[device.id].push_back(op);
            }
            previous = opened->hash;
            expected = file.last + 1;
        }
    }

    // An op comes in once every earlier op of its device and everything it depended on is here.
    std::map<DeviceId, quint64> have = held(m_db, m_book.gid);
    for (bool progress = true; progress;) {
        progress = false;
        for (auto &[device, queue] : read) {
            while (!queue.empty()) {
                const OpRecord &op = queue.front();
                const bool ready = op.id.seq == have[device] + 1
                    && std::all_of(op.deps.begin(), op.deps.end(),
                                   [&](const auto &dep) { return dep.second <= have[dep.first]; });
                if (!ready)
                    break;
                have[device] = op.id.seq;
                result.ops.push_back(op);
                queue.pop_front();
                progress = true;
            }
        }
    }
    for (const auto &[device, queue] : read)
        result.waiting += int(queue.size());
    std::sort(result.ops.begin(), result.ops.end(), CanonicalOrder{});
    return result;
}

void FolderExchange::writeAck()
{
    const QString me = pseudonym();
    QCborMap seqs;
    for (const auto &[device, seq] : held(m_db, m_book.gid))
        seqs.insert(QCborValue(device.toBytes()), QCborValue(qint64(seq)));
    const Head head = publishedHead(me);
    QCborMap ack;
    ack.insert(QStringLiteral("held"), seqs);
    ack.insert(QStringLiteral("head"), qint64(head.seq));
    ack.insert(QStringLiteral("hash"), head.hash);
    SyncFolder::writeAtomically(m_folder.ackPath(me),
                                SealedRecord::seal(SealedRecord::Kind::Ack, m_identity.household->id, m_identity.keys,
                                                   segmentKey(m_identity), *CanonicalCbor::encode(ack)));
}

} // namespace orvalo::sync
