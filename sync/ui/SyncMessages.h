#pragma once

#include <QString>
#include <exception>

namespace orvalo {

// What the household folder or this device refused, in the program's words.
QString syncRefusalText(const std::exception &refusal);
// The same for the engine's text of a refusal.
QString syncRefusalText(const QString &what);

// Checks a new sync password typed twice; the message when it will not do, empty when it will.
QString newSyncPasswordProblem(const QString &password, const QString &confirmation);

} // namespace orvalo
