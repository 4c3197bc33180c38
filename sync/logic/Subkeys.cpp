/*
 * Derives subkeys from the household key with libsodium's KDF, and uses one of them to turn a
 * device id into a folder name.
 */
#include "sync/logic/Subkeys.h"

#include "sync/logic/Sodium.h"

#include <QByteArray>
#include <sodium.h>

namespace orvalo::sync {

SecretKey deriveSubkey(const SecretKey &household, SubkeyPurpose purpose, quint32 epoch)
{
    requireSodium();
    static const char context[crypto_kdf_CONTEXTBYTES] = {'O', 'r', 'v', 'S', 'y', 'n', 'c', '1'};
    SecretKey sub;
    // The purpose takes the low byte and the epoch the bits above it, so different pairs never
    // share a subkey id: epoch 2 with Segment gives 0x201.
    crypto_kdf_derive_from_key(sub.data(), SecretKey::Size, (quint64(epoch) << 8) | quint64(purpose), context,
                               household.data());
    return sub;
}

QString devicePseudonym(const SecretKey &household, const DeviceId &device)
{
    const SecretKey key = deriveSubkey(household, SubkeyPurpose::Pseudonym, 0);
    unsigned char out[12];
    crypto_generichash(out, sizeof out, device.bytes.data(), device.bytes.size(), key.data(), SecretKey::Size);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex());
}

} // namespace orvalo::sync
