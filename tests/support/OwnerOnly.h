#pragma once

#include <QString>
#include <optional>

namespace orvalo::test {

// Empty when only the current user (and, on Windows, the system) may open path; otherwise what
// else may: the mode's group and other bits, or the access list's other accounts.
QString othersWithAccess(const QString &path);

// The Unix permission bits of path; none on a system without them.
std::optional<unsigned> unixMode(const QString &path);

} // namespace orvalo::test
