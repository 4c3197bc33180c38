#pragma once

#include "core/ui/WindowContext.h"
#include "sync/exchange/BackgroundSync.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QLabel;

namespace orvalo {

// Keeps the open book in step with the household while the program runs: a round when a synced book
// opens and when it closes, a few seconds after writes (one round for a burst of them), and every few
// minutes; all off the window's thread. Its state is one short text in the status bar; a round that
// brought other computers' changes refreshes the open window and the dashboard as a local change does.
class SyncDriver : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int afterWritesMs = 3000;
        int everyMs = 5 * 60 * 1000;
    };
    SyncDriver(WindowContext &ctx, QLabel *status, std::function<void()> refreshWindow, const Timing &timing,
               QObject *parent = nullptr);
    ~SyncDriver() override;

    // The open book changed (opened, closed, started to sync, joined).
    void bookChanged();
    // The open book is about to close (or the program to end): what was written here goes out.
    void bookClosing();
    // 立即同步: false when the open book does not sync.
    bool syncNow();
    // Waits for the rounds asked for, at most ms (closing the program).
    bool finish(int ms);

    bool active() const { return m_active; }
    QString statusText() const;
    int conflicts() const { return m_conflicts; }

Q_SIGNALS:
    void roundDone();
    // The status text changed (or the panel was shown or hidden).
    void statusShown();

private:
    void show(const QString &text);
    void onFinished(const sync::SyncRound::Report &report);
    void onFailed(sync::BackgroundSync::Failure failure, const QString &detail);
    void onCommitted();

    WindowContext &m_ctx;
    QLabel *m_status;
    std::function<void()> m_refreshWindow;
    std::unique_ptr<sync::BackgroundSync> m_sync;
    QTimer m_afterWrites;
    QTimer m_every;
    bool m_active = false;
    bool m_announcing = false;
    int m_conflicts = 0;
};

} // namespace orvalo
