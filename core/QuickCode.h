#pragma once
#include <QString>
namespace orvalo {
// Options are bits: 1 whole syllables, 2 '?' for a double-byte character without a reading, 4 keep other ASCII.
QString quickCode(const QString &name, int options = 2, int maxLength = 255);
}
