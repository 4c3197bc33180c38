/*
 * Creates a device's signing identity and makes and checks detached Ed25519 signatures through
 * libsodium, which works on raw buffers of fixed length.
 */
#include "sync/logic/DeviceKeys.h"

#include "sync/logic/Sodium.h"

#include <sodium.h>
#include <stdexcept>

namespace orvalo::sync {

DeviceKeys DeviceKeys::generate()
{
    requireSodium();
    // The buffers get their full size first, because the key generator writes straight into them.
    DeviceKeys keys{.id = DeviceId::random(), .publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'),
                    .secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(keys.publicKey.data()),
                        reinterpret_cast<unsigned char *>(keys.secretKey.data()));
    return keys;
}

QByteArray DeviceKeys::sign(const QByteArray &message) const
{
    // An object that carries only the public half can verify but not sign; without this check
    // libsodium would read past a short key.
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw std::invalid_argument("device has no signing key");
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

bool DeviceKeys::verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    requireSodium();
    // The size checks must come first: the && stops before libsodium reads fixed lengths from a
    // key or signature that is too short.
    return publicKey.size() == crypto_sign_PUBLICKEYBYTES && signature.size() == crypto_sign_BYTES
        && crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       quint64(message.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

} // namespace orvalo::sync
