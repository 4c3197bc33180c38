#pragma once

#include "sync/exchange/DeviceIdentity.h"
#include "sync/exchange/SyncHousehold.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>

namespace orvalo {
class TfrmDM;
}

namespace orvalo::sync {

class FolderExchange;

// One round of keeping the synced book in step with the household: this device's ops published, the
// other devices' collected and merged, its ack written, and now and then a checkpoint sealed. The
// command line's `sync now` and the program's own syncing both run it.
namespace SyncRound {

struct Options
{
    // Ops between checkpoints.
    qint64 checkpointEvery = 1000;
    // Length of the merge's transactions (zero: one); a pause lets other writers in between them.
    std::chrono::milliseconds slice{};
};

struct Report
{
    int sent = 0, received = 0, applied = 0, refused = 0;
    int unreadable = 0, waiting = 0, behind = 0, cloned = 0;
    int slices = 0;              // transactions the merge took
    qint64 checkpoint = 0;       // ops of the checkpoint sealed in this round; 0: none
    int conflicts = 0;           // listed after the round
    bool admitted = false;       // this device's ops count for the household
    QStringList tables;          // tables the merge wrote
};

// The database is open; its synced book is the one merged. Throws NotJoined, CopiedProgramFolder,
// HouseholdRefused, or the database's error.
Report run(TfrmDM &dm, DeviceIdentity &identity, const Options &options = {});

// Makes the open book the household's shared book, kept in folder; this device's name there.
QString start(TfrmDM &dm, DeviceIdentity &identity, const QString &folder, const SyncHousehold::Password &password);

// Takes part in the household kept in folder: its book made here, this device's record published and
// the household's ops merged. Not admitted yet: a device already in admits it by the code. Refused
// (HouseholdRefused) when this database holds books and none of them syncs: the book arrives with its
// rows' own IDs.
struct Joined
{
    QString book, pseudonym, code;
    int applied = 0;
};
Joined join(TfrmDM &dm, DeviceIdentity &identity, const QString &folder, const SyncHousehold::Password &password);

// The code this device shows until a device already in admits it.
QString ownCode(const DeviceIdentity &identity);

// ORVALO_SYNC_CHECKPOINT_OPS, or 1000.
qint64 checkpointEveryFromEnvironment();

// A typed sync password with the household's cost; ORVALO_SYNC_WEAK_KDF=1 gives a new household.key
// the tests' weak cost and lets an existing one have it (tests and the simulation only).
SyncHousehold::Password password(const QByteArray &text);

// A device of the household as the settings show it.
struct Device
{
    QString pseudonym;
    QString name;               // as the device named itself; empty when it has not
    bool admitted = false;
    bool thisDevice = false;
    quint64 published = 0;      // its ops in the folder
    QDateTime lastContact;      // when its ack last changed in the folder; invalid: never
    QString admitCode;          // waiting devices: the code it shows
};
QList<Device> devices(FolderExchange &exchange, const DeviceIdentity &identity);

// Names this computer for the household (at most 40 characters), sealed and signed in its own folder.
void setName(FolderExchange &exchange, const DeviceIdentity &identity, const QString &name);

} // namespace SyncRound
} // namespace orvalo::sync
