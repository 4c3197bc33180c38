#pragma once

#include "sync/logic/DeviceId.h"
#include "sync/logic/SecretKey.h"

#include <QString>

namespace orvalo::sync {

// Keys derived from the household key, one per purpose and key epoch.
enum class SubkeyPurpose : quint8 { Segment = 1, Pseudonym = 2, RelayToken = 3 };

SecretKey deriveSubkey(const SecretKey &household, SubkeyPurpose purpose, quint32 epoch);

// The name of a device's folder: a keyed hash of its id, so the folder does not show device ids.
QString devicePseudonym(const SecretKey &household, const DeviceId &device);

} // namespace orvalo::sync
