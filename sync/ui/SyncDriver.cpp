/*
 * Decides when the open book is synced in the background and shows the outcome in a label.
 * bookChanged switches syncing on for the synced book, creates the worker on first use and
 * requests a round; later requests come from the repeating timer, the delay after local commits,
 * syncNow and bookClosing. Results return through onFinished, which also passes changed tables on
 * to the window, or through onFailed. m_active gates the requests.
 */
#include "sync/ui/SyncDriver.h"

#include "core/TfrmDM.h"
#include "core/ui/ElidedLabel.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/ui/SyncMessages.h"

#include <QTime>

namespace orvalo {

SyncDriver::SyncDriver(WindowContext &ctx, QLabel *status, std::function<void()> refreshWindow, const Timing &timing,
                       QObject *parent)
    : QObject(parent), m_ctx(ctx), m_status(status), m_refreshWindow(std::move(refreshWindow))
{
    // Each commit starts this timer afresh, so a burst of writes leads to one round, after
    // afterWritesMs of quiet.
    m_afterWrites.setSingleShot(true);
    m_afterWrites.setInterval(timing.afterWritesMs);
    m_every.setInterval(timing.everyMs);
    connect(&m_afterWrites, &QTimer::timeout, this, [this] { syncNow(); });
    connect(&m_every, &QTimer::timeout, this, [this] { syncNow(); });
    connect(&ctx.dm.db(), &Database::committed, this, &SyncDriver::onCommitted);
    show({});
}

SyncDriver::~SyncDriver() = default;

void SyncDriver::bookChanged()
{
    std::optional<QString> synced;
    try {
        synced = sync::FolderExchange::syncedBook(m_ctx.dm.db());
    } catch (const std::exception &) { // no database open yet
    }
    // If the lookup threw, synced is empty and equals no book, so syncing stays off.
    m_active = m_ctx.values.hasBook() && synced == m_ctx.values.CurrentBook;
    if (!m_active) {
        m_every.stop();
        m_afterWrites.stop();
        show({});
        return;
    }
    if (!m_sync) {
        m_sync = std::make_unique<sync::BackgroundSync>(
            sync::BackgroundSync::Setup{.databasePath = m_ctx.dm.db().path(), .programFolder = m_ctx.folder.root()});
        connect(m_sync.get(), &sync::BackgroundSync::started, this, [this] { show(QStringLiteral("正在同步…")); });
        connect(m_sync.get(), &sync::BackgroundSync::finished, this, &SyncDriver::onFinished);
        connect(m_sync.get(), &sync::BackgroundSync::failed, this, &SyncDriver::onFailed);
    }
    m_every.start();
    m_sync->request();
}

void SyncDriver::bookClosing()
{
    // Requested before the timers stop, since stopping them cancels the delayed round that recent
    // writes were waiting for.
    if (m_active && m_sync)
        m_sync->request();
    m_active = false;
    m_every.stop();
    m_afterWrites.stop();
    show({});
}

bool SyncDriver::syncNow()
{
    if (!m_active || !m_sync)
        return false;
    m_afterWrites.stop();
    m_sync->request();
    return true;
}

bool SyncDriver::finish(int ms)
{
    // True at once when no worker was ever created.
    return !m_sync || m_sync->waitIdle(ms);
}

QString SyncDriver::statusText() const
{
    return m_status->text();
}

void SyncDriver::show(const QString &text)
{
    // The label given to the constructor has to be an ElidedLabel, as static_cast does not check
    // it.
    static_cast<ElidedLabel *>(m_status)->setText(text);
    m_status->setVisible(!text.isEmpty());
    Q_EMIT statusShown();
}

void SyncDriver::onCommitted()
{
    // A write of this window's connection; the announcement of a merge is none.
    if (m_active && !m_announcing)
        m_afterWrites.start();
}

void SyncDriver::onFinished(const sync::SyncRound::Report &report)
{
    m_conflicts = report.conflicts;
    if (m_active) {
        if (report.conflicts > 0)
            show(QStringLiteral("%1 个冲突").arg(report.conflicts));
        else if (!report.admitted)
            show(QStringLiteral("等待允许加入"));
        else
            show(QStringLiteral("已同步 ") + QTime::currentTime().toString(QStringLiteral("HH:mm")));
    }
    // Stands outside the m_active test, so a round that ends after the book was closed still
    // refreshes the window.
    if (report.applied + report.refused > 0 && !report.tables.isEmpty()) {
        // Other computers' changes: the lookups, the dashboard and the open window follow.
        m_announcing = true;
        // The flag is up just for this call: a committed signal raised during it would otherwise
        // start another round after every merge.
        m_ctx.dm.db().announce(report.tables);
        m_announcing = false;
        if (m_ctx.mySum)
            m_ctx.mySum();
        if (m_refreshWindow)
            m_refreshWindow();
    }
    Q_EMIT roundDone();
}

void SyncDriver::onFailed(sync::BackgroundSync::Failure failure, const QString &detail)
{
    // A timer may still fire after this, but syncNow does nothing until bookChanged sets m_active
    // again.
    if (failure == sync::BackgroundSync::Failure::NotJoined)
        m_active = false;
    const QString why = syncRefusalText(detail);
    // The prefix is added only when the text lacks it, so it does not appear twice.
    if (m_active)
        show(why.startsWith(QStringLiteral("无法同步")) ? why : QStringLiteral("无法同步：") + why);
    else
        show({});
    Q_EMIT roundDone();
}

} // namespace orvalo
