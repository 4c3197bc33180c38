/*
 * Moves a synced book's ops between this database and the household folder, and trims what the
 * household no longer needs. Outgoing ops go from the SyncOp table through publish() into
 * hash-chained segments. Incoming ones go from each device's segments through readDevice() into
 * queues, from which collect() releases those whose dependencies are met; applying them is left to
 * the caller. Acks written by writeAck() tell the others what is held here, and
 * publishCheckpoint() and forgetStable() act only on what those acks confirm, so both depend on
 * acks being kept up to date.
 */
#include "sync/exchange/FolderExchange.h"

#include "core/Database.h"
#include "sync/exchange/SealedRecord.h"
#include "sync/journal/Checkpoint.h"
#include "sync/journal/GenesisSnapshot.h"
#include "sync/journal/SyncUndo.h"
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

// The copy test comes first, so a database written under another device id is reported as a copy
// even when this identity has no household. Passing both tests also guarantees that
// identity.household has a value, which the rest of the class dereferences without asking again.
SyncJournal::BookState bookOf(Database &db, const DeviceIdentity &identity)
{
    const auto state = SyncJournal::synced(db);
    if (state && state->device != identity.keys.id)
        throw CopiedProgramFolder();
    if (!state || !identity.household)
        throw NotJoined();
    return *state;
}

// Purpose and index must match the derivation in Roster::read, or the records sealed here could
// not be opened there. Index 0 goes with the epoch 0 that publish() puts in its segments.
SecretKey segmentKey(const DeviceIdentity &identity)
{
    return deriveSubkey(identity.household->key, SubkeyPurpose::Segment, 0);
}

// The encoded op as stored, or nothing when no op has this device and seq. The bytes are returned
// undecoded so that readDevice() can compare them with an incoming op's encoding.
std::optional<QByteArray> storedRecord(Database &db, const OpId &id)
{
    Statement st = db.prepare(QStringLiteral("SELECT theRecord FROM SyncOp WHERE theDevice = ? AND theSeq = ?"));
    st.bind(1, id.device.toBytes());
    st.bind(2, qint64(id.seq));
    return st.next() ? std::optional(st.bytes(0)) : std::nullopt;
}

} // namespace

// Members are initialised in the order they are declared, so bookOf() has thrown for an identity
// without a household before m_folder dereferences it. Both db and identity are held by reference
// and must outlive this object.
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

// Keys pinned for the first time are saved at once, so that later runs hold a device to the key
// first seen for it. This is why a call that looks like a read can write the identity file, and
// throw when that fails.
Roster FolderExchange::roster()
{
    bool changed = false;
    Roster roster = Roster::read(m_folder, *m_identity.household, firstDevice(), m_identity.pinned, &changed);
    if (changed)
        m_identity.save();
    return roster;
}

// The answer comes from the folder, not the database. With no run in the folder the head is seq 0
// with an empty hash, which makes publish() start from the device's first op.
FolderExchange::Head FolderExchange::publishedHead(const QString &pseudonym) const
{
    const auto last = m_folder.lastOfRun(pseudonym);
    if (!last)
        return {};
    return {last->last, Segment::hash(SyncFolder::read(last->path, Segment::MaxFileSize).value_or(QByteArray()))};
}

// Works out what is left to publish from the folder's own run of segments, so a run that was cut
// short is continued by the next one from the last segment written. Only ops of this device are
// selected; those collected from others stay in their authors' folders.
int FolderExchange::publish()
{
    const QString me = pseudonym();
    const SecretKey key = segmentKey(m_identity);
    const QString recordPath = m_folder.deviceRecordPath(me);
    if (!QFile::exists(recordPath))
        m_folder.write(recordPath,
                                    SealedRecord::seal(SealedRecord::Kind::Device, m_identity.household->id, m_identity.keys,
                                                       key, Roster::devicePayload(m_identity.keys.id, m_identity.keys.publicKey)),
                                    SyncFolder::Existing::Keep);
    // The first device publishes where every other device starts: the book as genesis left it.
    const QString genesis = m_folder.genesisPath(m_book.gid.op());
    if (firstDevice() == m_identity.keys.id && !QFile::exists(genesis))
        m_folder.write(genesis, SealedRecord::seal(SealedRecord::Kind::Snapshot, m_identity.household->id,
                                                                m_identity.keys, key,
                                                                GenesisSnapshot::of(m_db, m_book.gid)),
                                    SyncFolder::Existing::Keep);
    Head head = publishedHead(me);
    std::vector<OpRecord> pending;
    Statement st = m_db.prepare(QStringLiteral("SELECT theRecord FROM SyncOp WHERE theBook = ? AND theDevice = ? "
                                               "AND theSeq > ? ORDER BY theSeq"));
    st.bind(1, m_book.gid.toBytes());
    st.bind(2, m_identity.keys.id.toBytes());
    st.bind(3, qint64(head.seq));
    // Everything pending is decoded before the first segment is sealed, so a damaged op stops the
    // run without leaving some of this batch published.
    while (st.next()) {
        const auto op = OpRecord::decode(st.bytes(0));
        if (!op)
            throw std::runtime_error("a stored op is damaged");
        pending.push_back(*op);
    }
    int sealed = 0;
    // With the head at seq 40 and 250 ops pending in unbroken order, this writes segments 41–140,
    // 141–240 and 241–290. The query's order by seq is what lets the first and last op name the
    // file's range.
    for (size_t at = 0; at < pending.size(); at += OpsPerSegment) {
        const std::vector<OpRecord> ops(pending.begin() + qsizetype(at),
                                        pending.begin() + qsizetype(std::min(pending.size(), at + OpsPerSegment)));
        const QByteArray file = Segment::seal({.householdId = m_identity.household->id,
                                               .device = m_identity.keys,
                                               .epoch = 0,
                                               .segmentKey = key,
                                               .previousHash = head.hash,
                                               .ops = ops});
        // Another run of this device that published the same seqs meanwhile: this one stops.
        if (!m_folder.write(
                QDir(m_folder.deviceFolder(me)).filePath(SyncFolder::segmentName(ops.front().id.seq, ops.back().id.seq)),
                file, SyncFolder::Existing::Keep))
            throw std::runtime_error("this device's operations were published meanwhile by another run of the program");
        // The next segment must chain to the file just written, so the head moves on in memory
        // after each write. Without this, every segment of the batch would carry the same previous
        // hash.
        head = {ops.back().id.seq, Segment::hash(file)};
        sealed += int(ops.size());
    }
    return sealed;
}

// Walks one device's segments along the hash chain from seq 1 and appends the ops not stored here
// to fresh. heldSeq is the highest seq of that device held before the walk. Whatever ends the walk
// early, the ops taken from earlier segments stay in fresh.
void FolderExchange::readDevice(const Roster::Device &device, quint64 heldSeq, Collected &result,
                                std::deque<OpRecord> &fresh)
{
    const SecretKey key = segmentKey(m_identity);
    // Another device's segments this device holds already are only hashed, for the chain; its own are
    // opened, so that a database put back from an older copy finds what it had published since.
    const bool own = device.id == m_identity.keys.id;
    quint64 expected = 1;
    QByteArray previous(Segment::HashSize, '\0');
    for (const SyncFolder::SegmentFile &file : m_folder.segments(device.pseudonym)) {
        // Once 1–100 has been read, expected is 101: a file starting at 50 is passed over as
        // overlapping, while one starting at 201 ends the walk because 101 is missing.
        if (file.first < expected)
            continue;
        if (file.first > expected)
            break;
        const auto bytes = SyncFolder::read(file.path, Segment::MaxFileSize);
        // The hash is still needed, since the next segment is opened against it. A segment held
        // only in part is opened: with heldSeq 150, the file 101–200 goes on to the op loop, which
        // skips the ops already stored.
        if (bytes && file.last <= heldSeq && !own) {
            previous = Segment::hash(*bytes);
            expected = file.last + 1;
            continue;
        }
        const auto opened = bytes ? Segment::open(*bytes, {.householdId = m_identity.household->id,
                                                           .device = device.id,
                                                           .devicePublicKey = device.publicKey,
                                                           .segmentKey = key,
                                                           .expectedPreviousHash = previous})
                                  : std::nullopt;
        // The file name decided the gap test above, so the sealed header must confirm the same
        // range. A single op of another book refuses the whole segment.
        const bool fits = opened && opened->header.firstSeq == file.first && opened->header.lastSeq == file.last
            && std::all_of(opened->ops.begin(), opened->ops.end(), [&](const OpRecord &op) { return op.book == m_book.gid; });
        if (!fits) {
            ++result.unreadable;
            break;
        }
        for (const OpRecord &op : opened->ops) {
            // An op already stored is never replaced. Different content under the same id is only
            // counted, and the stored version stands.
            if (const auto stored = storedRecord(m_db, op.id)) {
                if (*stored != op.encode())
                    ++result.cloned;
                continue;
            }
            fresh.push_back(op);
        }
        previous = opened->hash;
        expected = file.last + 1;
    }
    // expected is one past the last segment taken. After reading up to 300 it is 301, so an ack
    // with head 300 is satisfied and one with head 301 counts the device as behind. A walk stopped
    // by a refused file can count here too.
    if (const auto ack = ackOf(device); ack && ack->head >= expected)
        ++result.behind;
}

// Reads every device's segments into its own queue first, then releases ops across the queues,
// because an op may depend on another device's op that is read later. The database is not changed
// here.
FolderExchange::Collected FolderExchange::collect()
{
    Collected result;
    std::map<DeviceId, std::deque<OpRecord>> read;
    const std::map<DeviceId, quint64> before = SyncJournal::heldSeqs(m_db, m_book.gid);
    auto seqOf = [&](const DeviceId &id) {
        const auto it = before.find(id);
        return it == before.end() ? quint64(0) : it->second;
    };
    const Roster admitted = roster();
    for (const Roster::Device &device : admitted.admitted())
        readDevice(device, seqOf(device.id), result, read[device.id]);
    // The loop above covers admitted devices only. While this device still waits for admission,
    // its own segments are read through an entry made up from its identity.
    if (!admitted.find(m_identity.keys.id))
        readDevice({m_identity.keys.id, m_identity.keys.publicKey, pseudonym(), std::nullopt}, seqOf(m_identity.keys.id),
                   result, read[m_identity.keys.id]);

    // An op comes in once every earlier op of its device and everything it depended on is here.
    std::map<DeviceId, quint64> have = before;
    // Passes repeat until one releases nothing. If A's op 5 needs B's op 3 and A's queue comes
    // first, the first pass releases only B's op and the second releases A's. A device not seen
    // before counts as held up to 0, so a dependency on its op 1 blocks until that op is released.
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
                // The op is copied out before pop_front(), because op refers to the queue's front
                // element and dangles afterwards.
                result.ops.push_back(op);
                queue.pop_front();
                progress = true;
            }
        }
    }
    for (const auto &[device, queue] : read)
        result.waiting += int(queue.size());
    // The passes release ops in queue order, which depends on what happened to be ready, so the
    // result is sorted afterwards.
    std::sort(result.ops.begin(), result.ops.end(), CanonicalOrder{});
    return result;
}

// Only the device's own signature is accepted: for any other signer the lookup returns an empty
// key, which makes open() refuse the file. An entry whose device id cannot be parsed is left out
// of held, so it later reads as nothing held for that device.
std::optional<FolderExchange::Ack> FolderExchange::ackOf(const Roster::Device &device) const
{
    const auto bytes = SyncFolder::read(m_folder.ackPath(device.pseudonym), 1024 * 1024);
    const auto opened = bytes ? SealedRecord::open(*bytes, SealedRecord::Kind::Ack, m_identity.household->id,
                                                   segmentKey(m_identity),
                                                   [&](const DeviceId &signer, const QByteArray &) {
                                                       return signer == device.id ? device.publicKey : QByteArray();
                                                   })
                              : std::nullopt;
    const auto value = opened ? CanonicalCbor::decode(opened->payload) : std::nullopt;
    if (!value || !value->isMap())
        return std::nullopt;
    const QCborMap map = value->toMap();
    Ack ack{.held = {}, .head = quint64(map.value(QStringLiteral("head")).toInteger()),
            .hash = map.value(QStringLiteral("hash")).toByteArray()};
    const QCborMap seqs = map.value(QStringLiteral("held")).toMap();
    for (auto it = seqs.begin(); it != seqs.end(); ++it)
        if (const auto id = DeviceId::fromBytes(it.key().toByteArray()))
            ack.held[*id] = quint64(it.value().toInteger());
    return ack;
}

// The head is taken from the folder, so the ack names segments that are really there; call this
// after publish() for it to include the new ones. The previous ack is replaced, as only the
// current state matters.
void FolderExchange::writeAck()
{
    const QString me = pseudonym();
    QCborMap seqs;
    for (const auto &[device, seq] : SyncJournal::heldSeqs(m_db, m_book.gid))
        seqs.insert(QCborValue(device.toBytes()), QCborValue(qint64(seq)));
    const Head head = publishedHead(me);
    QCborMap ack;
    ack.insert(QStringLiteral("held"), seqs);
    ack.insert(QStringLiteral("head"), qint64(head.seq));
    ack.insert(QStringLiteral("hash"), head.hash);
    m_folder.write(m_folder.ackPath(me),
                                SealedRecord::seal(SealedRecord::Kind::Ack, m_identity.household->id, m_identity.keys,
                                                   segmentKey(m_identity), *CanonicalCbor::encode(ack)),
                                SyncFolder::Existing::Replace);
}

// Takes the maximum over all admitted devices, so a recent checkpoint by one of them delays the
// next one everywhere.
qint64 FolderExchange::latestCheckpoint()
{
    qint64 latest = 0;
    const Roster devices = roster();
    for (const Roster::Device &device : devices.admitted())
        for (const SyncFolder::CheckpointFile &file : m_folder.checkpoints(device.pseudonym))
            latest = std::max(latest, file.ops);
    return latest;
}

// With 120 ops held from one device and 80 from another, total is 200. If the latest checkpoint
// holds 150, an interval of 50 lets this go on and one of 51 does not.
bool FolderExchange::publishCheckpoint(qint64 every)
{
    const std::map<DeviceId, quint64> held = SyncJournal::heldSeqs(m_db, m_book.gid);
    qint64 total = 0;
    for (const auto &[device, seq] : held)
        total += qint64(seq); // every device's ops are held from its first on
    if (every <= 0 || total - latestCheckpoint() < every)
        return false;
    // A point every device has acknowledged: each holds exactly what this one holds, so no op can
    // still arrive that sorts before it.
    const Roster devices = roster();
    if (!devices.find(m_identity.keys.id))
        return false;
    // The roster includes this device, so its own ack is compared as well. After new ops are
    // applied, writeAck() must have run before this can succeed.
    for (const Roster::Device &device : devices.admitted()) {
        const auto ack = ackOf(device);
        if (!ack || ack->held != held)
            return false;
    }
    const QString me = pseudonym();
    const QString path = QDir(m_folder.deviceFolder(me)).filePath(SyncFolder::checkpointName(total));
    // Earlier checkpoints are removed only after this write has succeeded, so a failed one leaves
    // them in place.
    if (!m_folder.write(path,
                        SealedRecord::seal(SealedRecord::Kind::Checkpoint, m_identity.household->id, m_identity.keys,
                                           segmentKey(m_identity), Checkpoint::take(m_db, m_book.gid)),
                        SyncFolder::Existing::Keep))
        return false;
    // A new device takes the latest; this device's earlier ones are of no more use.
    for (const SyncFolder::CheckpointFile &file : m_folder.checkpoints(me))
        if (file.ops < total)
            QFile::remove(file.path);
    return true;
}

// Lowers each seq in common to the least that any device acknowledges, then looks for the first op
// beyond it. If this device holds A:10 and B:7 and B acknowledges A:8 and B:7, common becomes A:8
// and B:7, and the first op beyond it in the query's order is A's op 9.
qint64 FolderExchange::forgetStable()
{
    const std::map<DeviceId, quint64> held = SyncJournal::heldSeqs(m_db, m_book.gid);
    auto seqIn = [](const std::map<DeviceId, quint64> &seqs, const DeviceId &id) {
        const auto it = seqs.find(id);
        return it == seqs.end() ? quint64(0) : it->second;
    };
    std::map<DeviceId, quint64> common = held;
    const Roster devices = roster();
    for (const Roster::Device &device : devices.admitted()) {
        const auto ack = ackOf(device);
        // A device that acknowledges more of its own ops than are held here has made ops still to
        // arrive, and those could sort before ones already applied. Nothing is forgotten until
        // they are here.
        if (!ack || seqIn(held, device.id) < seqIn(ack->held, device.id))
            return 0;
        for (auto &[id, seq] : common)
            seq = std::min(seq, seqIn(ack->held, id));
    }
    // The first op in the one order that some device does not hold yet; before it, nothing moves.
    qint64 mark = SyncUndo::mark(m_db);
    Statement st = m_db.prepare(QStringLiteral("SELECT theDevice, theSeq, theUndo FROM SyncOp WHERE theBook = ? "
                                               "ORDER BY theHlc, theDevice, theSeq"));
    st.bind(1, m_book.gid.toBytes());
    // When every op is within common, the loop runs out and the mark stays at the current one. A
    // device id that cannot be parsed ends the search as if its op were not held by all, so less
    // is forgotten rather than more.
    while (st.next()) {
        const auto device = DeviceId::fromBytes(st.bytes(0));
        if (!device || quint64(st.integer(1)) > seqIn(common, *device)) {
            mark = st.integer(2);
            break;
        }
    }
    Transaction tx(m_db);
    SyncUndo::forgetUpTo(m_db, mark);
    tx.commit();
    return mark;
}

} // namespace orvalo::sync
