/*
 * Opens a separate TfrmDM on a new thread, runs the work on it and hands a caught exception back
 * through a shared pointer that done reads once the thread has finished.
 */
#include "sync/exchange/SyncTask.h"

#include "core/TfrmDM.h"

#include <QThread>
#include <memory>

namespace orvalo::sync {

void runOffThread(QObject *context, const QString &databasePath, const RunTimeValues &values,
                  std::function<void(TfrmDM &)> work, std::function<void(std::exception_ptr)> done)
{
    auto failure = std::make_shared<std::exception_ptr>();
    QThread *thread = QThread::create([databasePath, values, work = std::move(work), failure] {
        try {
            RunTimeValues own = values;
            TfrmDM dm(own);
            dm.openDatabase(databasePath);
            work(dm);
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    // The thread object goes when it has finished, whether or not context is still there.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context, [failure, done = std::move(done)] { done(*failure); });
    // Started last: work that ended before the connections were made would finish without done
    // being run.
    thread->start();
}

} // namespace orvalo::sync
