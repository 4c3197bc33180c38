#pragma once

#include "sync/exchange/DeviceIdentity.h"
#include "sync/logic/HouseholdKey.h"
#include "sync/logic/KdfParams.h"

#include <QString>
#include <functional>
#include <stdexcept>

namespace orvalo {
class Database;
class TfrmDM;
}

namespace orvalo::sync {

class FolderExchange;

// Something about the household folder or its password that the user must put right; the text
// says what.
struct HouseholdRefused : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Starting a household, reading one with its password, and admitting a device to it.
namespace SyncHousehold {

struct Password
{
    QByteArray text;
    // The cost a new household.key gets, and the least one an existing file may have.
    KdfParams cost = KdfParams::household();
    KdfFloor floor = KdfFloor::Household;
};

// A new household in folder for the book: household.key wrapped by the password, the book's genesis,
// this device as its first, and its ops published. HouseholdRefused when folder holds a household
// already (it is joined, not started again) or the book syncs already.
void start(Database &db, const QString &book, DeviceIdentity &identity, const QString &folder,
           const Password &password, const std::function<qint64()> &wall, const QString &today);

// The one household in folder, opened with the password (HouseholdRefused otherwise).
DeviceIdentity::Household open(const QString &folder, const Password &password);

// Makes this database a new device's copy of the household's book: its genesis snapshot, signed by
// the book's first device, with this device as the one that writes here. Its ops come by merge. A
// database whose synced book was copied from another device's program folder (its device is not
// this identity) takes part under this identity from now on, when it holds no op of that device's
// that the folder lacks. HouseholdRefused when the snapshot has not arrived or is not genuine.
void join(TfrmDM &dm, DeviceIdentity &identity, const QString &folder, const Password &password);

// Admits the waiting device whose admit code is code: a record signed by this device. Its pseudonym;
// HouseholdRefused when no waiting device shows that code.
QString admit(FolderExchange &exchange, DeviceIdentity &identity, const QString &code);

} // namespace SyncHousehold
} // namespace orvalo::sync
