#pragma once

#include "sync/exchange/SyncRound.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>

namespace orvalo::sync {

// Runs sync rounds off the caller's thread, on a connection of its own to the book file (SQLite's
// locks keep the two connections apart; the merge's slices let the other one write in between).
// Requests made while a round is queued join it; one made during a round gives one more after it.
class BackgroundSync : public QObject
{
    Q_OBJECT
public:
    enum class Failure { NotJoined, CopiedProgramFolder, Refused, Other };
    Q_ENUM(Failure)

    struct Setup
    {
        QString databasePath;
        QString programFolder;
        std::chrono::milliseconds slice{100};
        qint64 checkpointEvery = 1000;
    };
    explicit BackgroundSync(const Setup &setup, QObject *parent = nullptr);
    // Waits for the round under way.
    ~BackgroundSync() override;

    void request();
    // Waits until no round is queued or running, at most ms; whether it is idle.
    bool waitIdle(int ms);
    bool idle() const { return m_queued.load() == 0 && !m_running.load(); }

Q_SIGNALS:
    void started();
    void finished(const orvalo::sync::SyncRound::Report &report);
    void failed(orvalo::sync::BackgroundSync::Failure failure, const QString &detail);

private:
    class Worker;
    QThread m_thread;
    Worker *m_worker = nullptr;
    std::atomic<int> m_queued{0};
    std::atomic<bool> m_running{false};
};

} // namespace orvalo::sync

Q_DECLARE_METATYPE(orvalo::sync::SyncRound::Report)
