#pragma once

#include <QString>

namespace orvalo::PasswordHash {

// An Argon2id hash string ("$argon2id$..."); an empty password stays empty (no password).
QString hash(const QString &password);

enum class Check { Mismatch, Match, MatchLegacyPlain };
// Compares a typed password with a stored value: a hash, empty (no password), or a plain
// value left by an earlier version (MatchLegacyPlain: the caller replaces it by its hash).
Check check(const QString &stored, const QString &typed);

bool isHash(const QString &stored);

} // namespace orvalo::PasswordHash
