#pragma once

#include "core/RunTimeValues.h"

#include <QString>
#include <exception>
#include <functional>

class QObject;

namespace orvalo {
class TfrmDM;
}

namespace orvalo::sync {

// Runs one piece of household work (starting, joining) on a thread of its own with a connection of
// its own to the book file, so the window that asked keeps painting while the password's key is
// derived and the household's book is made here. done() runs on context's thread afterwards, with
// the exception the work threw (null when it went through); it is not run once context is gone.
void runOffThread(QObject *context, const QString &databasePath, const RunTimeValues &values,
                  std::function<void(TfrmDM &)> work, std::function<void(std::exception_ptr)> done);

} // namespace orvalo::sync
