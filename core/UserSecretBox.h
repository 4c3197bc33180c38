#pragma once

#include <QString>
#include <optional>

namespace orvalo::UserSecretBox {

// Seals a secret so that only the same user on the same machine can read it back: a random
// per-user key (mode 0600 in the user's config folder) mixed with the machine's identity.
QString seal(const QString &secret);
// The secret, or nothing when the text was not sealed here (another user or machine, damage).
std::optional<QString> unseal(const QString &sealed);
bool isSealed(const QString &text);

} // namespace orvalo::UserSecretBox
