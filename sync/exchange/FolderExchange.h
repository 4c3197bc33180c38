#pragma once

#include "sync/exchange/DeviceIdentity.h"
#include "sync/exchange/Roster.h"
#include "sync/exchange/SyncFolder.h"
#include "sync/journal/SyncJournal.h"

#include <deque>
#include <map>
#include <stdexcept>
#include <vector>

namespace orvalo {
class Database;
}

namespace orvalo::sync {

// The synced book was written here under another device: this program folder (its database) is a
// copy of another one, which still writes as that device. It must join as a new device.
struct CopiedProgramFolder : std::runtime_error
{
    CopiedProgramFolder() : std::runtime_error("this program folder is a copy of another device's") {}
};

// This program folder has not joined a household.
struct NotJoined : std::runtime_error
{
    NotJoined() : std::runtime_error("this program folder does not sync") {}
};

// This device's side of the household folder for the database's synced book: it publishes its own
// ops as sealed segments and collects the other admitted devices' ops.
class FolderExchange
{
public:
    static constexpr int OpsPerSegment = 100;

    // Throws NotJoined, or CopiedProgramFolder when the book was written by another device id.
    FolderExchange(Database &db, DeviceIdentity &identity);

    // The name of the book of this database that syncs, if one does.
    static std::optional<QString> syncedBook(Database &db);

    const SyncJournal::BookState &book() const { return m_book; }
    const SyncFolder &folder() const { return m_folder; }
    QString pseudonym() const;
    // The first device: the one whose genesis op named the book.
    DeviceId firstDevice() const { return m_book.gid.op().device; }

    // Writes this device's own record when the folder lacks it, and seals its ops that are not in the
    // folder yet, at most OpsPerSegment a segment, each chained to the one before. The ops sealed.
    int publish();

    struct Collected
    {
        std::vector<OpRecord> ops; // new, admissible, in canonical order
        int unreadable = 0;        // files refused (half-arrived, altered): read again next time
        int waiting = 0;           // ops read but held back until what they depend on is here
        int cloned = 0;            // ops held here already with other content under the same id
        int behind = 0;            // devices whose ack names segments that have not arrived here
    };
    // Reads every admitted device's segments in seq order, from the first; each device's reading
    // stops at its first gap or refused file. Ops held already are skipped. This device's own
    // segments are read too: a database put back from an older copy gets back what it published.
    Collected collect();

    // Writes this device's ack: per device the highest seq held here, and its own chain head.
    void writeAck();

    struct Ack
    {
        std::map<DeviceId, quint64> held;
        quint64 head = 0;
        QByteArray hash;
    };
    // A device's ack as it signed it; nothing when there is none or it is not genuine.
    std::optional<Ack> ackOf(const Roster::Device &device) const;

    Roster roster();

    // Once `every` ops have come since the latest checkpoint and every admitted device's ack holds
    // exactly the ops this device holds, seals the book as it stands with its ops for new devices to
    // start from (dev/<pseudonym>/checkpoint-<n>.snap) and removes this device's earlier ones.
    // Whether it wrote one.
    bool publishCheckpoint(qint64 every);
    // The most ops any admitted device's checkpoint holds; 0 when there is none.
    qint64 latestCheckpoint();

    // Drops the before-images of ops no merge will take back any more: those every admitted device
    // holds, up to the first op some device may still receive one before. A device's ops past what
    // its ack says it had made were made after it held all of that, so they sort after it. Nothing
    // when a device has not acked or its ops up to its ack are not all here. The mark forgotten up to.
    qint64 forgetStable();

    // The highest seq of the device's unbroken run of segments in the folder from seq 1, and the
    // hash of the last of them (empty when none).
    struct Head
    {
        quint64 seq = 0;
        QByteArray hash;
    };
    Head publishedHead(const QString &pseudonym) const;

private:
    void readDevice(const Roster::Device &device, quint64 heldSeq, Collected &result, std::deque<OpRecord> &fresh);

    Database &m_db;
    DeviceIdentity &m_identity;
    SyncJournal::BookState m_book;
    SyncFolder m_folder;
};

} // namespace orvalo::sync
