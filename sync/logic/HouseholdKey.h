#pragma once

#include "sync/logic/KdfParams.h"
#include "sync/logic/SecretKey.h"

#include <QByteArray>
#include <optional>

namespace orvalo::sync {

// household.key: the household id, the Argon2id salt and cost in the clear (authenticated), and the
// household key K sealed (XChaCha20-Poly1305) under the key derived from the sync password. A
// password change seals the same K again.
class HouseholdKey
{
public:
    static constexpr int HouseholdIdSize = 16;

    enum class Refusal { Malformed, TooWeak, WrongPasswordOrAltered };

    struct Opened
    {
        QByteArray householdId;
        SecretKey key;
        KdfParams params;
    };

    // A new household: a random id and key, wrapped under the password.
    static QByteArray create(const QByteArray &password, const KdfParams &params);
    // The same household id and key under another password (and cost).
    static QByteArray wrap(const QByteArray &householdId, const SecretKey &key, const QByteArray &password,
                           const KdfParams &params);
    static std::optional<Opened> open(const QByteArray &file, const QByteArray &password, KdfFloor floor,
                                      Refusal *why = nullptr);
};

} // namespace orvalo::sync
