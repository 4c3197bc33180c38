#include "sync/logic/KdfParams.h"

#include <sodium.h>

namespace orvalo::sync {

KdfParams KdfParams::household()
{
    return {.opsLimit = crypto_pwhash_OPSLIMIT_MODERATE, .memLimit = crypto_pwhash_MEMLIMIT_MODERATE};
}

KdfParams KdfParams::weakForTests()
{
    return {.opsLimit = crypto_pwhash_OPSLIMIT_MIN, .memLimit = crypto_pwhash_MEMLIMIT_MIN};
}

bool meetsFloor(const KdfParams &params, KdfFloor floor)
{
    // An upper bound too, so a folder cannot make a device spend all its memory.
    if (params.memLimit > quint64(4) * 1024 * 1024 * 1024 || params.opsLimit > 64)
        return false;
    const KdfParams least = floor == KdfFloor::Household ? KdfParams::household() : KdfParams::weakForTests();
    return params.opsLimit >= least.opsLimit && params.memLimit >= least.memLimit;
}

} // namespace orvalo::sync
