#pragma once

#include "sync/exchange/DeviceIdentity.h"
#include "sync/exchange/SyncHousehold.h"

#include <functional>

namespace orvalo::sync {
class FolderExchange;
}

namespace orvalo::cli {

class Session;
struct Call;

// What the sync commands share: the sync password and its cost as the environment gives them, and
// the household's refusals as the tool's one-line errors.
namespace syncedge {

// ORVALO_SYNC_PASSWORD; ORVALO_SYNC_WEAK_KDF=1 gives a new household.key the weak cost and lets an
// existing one have it (tests and the simulation only: without it a weak file is refused).
sync::SyncHousehold::Password password();

// This program folder's device identity.
sync::DeviceIdentity identity(Session &session);

// Opens the database and its synced book (the one named, when a name is given, must be it); its name.
QString openSyncedBook(Session &session, const QString &named);

// Runs a sync step; what the household folder or the device refuses becomes a CommandError.
void guarded(const std::function<void()> &step);

// Runs a guarded step with this program folder's identity and its exchange of the synced book; the
// database is open.
void withExchange(Session &session, const std::function<void(sync::DeviceIdentity &, sync::FolderExchange &)> &step);

// The value of --folder, which is required.
QString folderOption(const Call &call);

} // namespace syncedge
} // namespace orvalo::cli
