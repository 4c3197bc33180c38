#pragma once

#include <QtGlobal>
#include <functional>

namespace orvalo {

// Told how far a long run has come (rows done of all); false asks the run to stop. An empty one
// is never told.
using Progress = std::function<bool(qint64 done, qint64 total)>;

} // namespace orvalo
