/*
 * Fills, compares and wipes the key's bytes through libsodium.
 */
#include "sync/logic/SecretKey.h"

#include "sync/logic/Sodium.h"

#include <sodium.h>

namespace orvalo::sync {

SecretKey::~SecretKey()
{
    // Unlike a plain fill of a dying object, this call is not optimised away.
    sodium_memzero(m_bytes.data(), m_bytes.size());
}

SecretKey SecretKey::random()
{
    requireSodium();
    SecretKey key;
    randombytes_buf(key.m_bytes.data(), key.m_bytes.size());
    return key;
}

bool SecretKey::operator==(const SecretKey &other) const
{
    return sodium_memcmp(m_bytes.data(), other.m_bytes.data(), Size) == 0;
}

} // namespace orvalo::sync
