#pragma once

#include <QtGlobal>

namespace orvalo::sync {

// Argon2id cost of the household password. A real household's folder needs at least the household
// cost; the weak cost exists for the simulation and tests only, and a reader accepts it only when
// told so.
struct KdfParams
{
    quint64 opsLimit = 0;
    quint64 memLimit = 0; // bytes

    static KdfParams household(); // 3 passes over 256 MiB
    static KdfParams weakForTests();
};

enum class KdfFloor { Household, WeakAllowedForTests };

bool meetsFloor(const KdfParams &params, KdfFloor floor);

} // namespace orvalo::sync
