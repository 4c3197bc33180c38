#pragma once

#include <QString>
#include <functional>

namespace orvalo {
class TfrmDM;
struct RunTimeValues;
} // namespace orvalo

// The household sync on the book given (built by the caller): genesis, a device joining from the
// snapshot, three devices' offline ops appended, rewound and replayed, their size sealed, a device
// joining from a checkpoint of all of it; then `windows` times the caller's windows on the synced book.
void benchSync(orvalo::TfrmDM &dm, const QString &bookPath, const QString &dir,
               const std::function<void(orvalo::TfrmDM &, orvalo::RunTimeValues &)> &windows);
