/*
 * Runs sodium_init once, at the first call, and keeps its outcome for later ones.
 */
#include "sync/logic/Sodium.h"

#include <sodium.h>
#include <stdexcept>

namespace orvalo::sync {

void requireSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace orvalo::sync
