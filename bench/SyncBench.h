#pragma once

#include <QString>

namespace orvalo {
class TfrmDM;
}

// The household sync on the book given (built by the caller): genesis, a device joining from the
// snapshot, three devices' offline ops appended, rewound and replayed, their size sealed.
void benchSync(orvalo::TfrmDM &dm, const QString &bookPath, const QString &dir);
