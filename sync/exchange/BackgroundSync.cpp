/*
 * Runs sync rounds one after another in a worker object on its own thread and reports them by
 * signals. request counts in m_queued and posts a round only when the count was zero; the round
 * takes the whole count as it starts, so a later request posts another. The two threads share the
 * atomics m_queued and m_running, from which idle is worked out.
 */
#include "sync/exchange/BackgroundSync.h"

#include "core/DbError.h"
#include "core/RunTimeValues.h"
#include "core/TfrmDM.h"
#include "sync/exchange/FolderExchange.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <memory>

namespace orvalo::sync {

// Lives in the sync thread; its data module and connection are made there for each round.
class BackgroundSync::Worker : public QObject
{
public:
    Worker(BackgroundSync &owner, const Setup &setup) : m_owner(owner), m_setup(setup) {}

    void round()
    {
        // Set before m_queued is cleared, because idle reads m_queued first: once it sees zero
        // there, this flag is already up. In the other order waitIdle could return just before a
        // round starts.
        m_owner.m_running = true;
        if (m_owner.m_queued.exchange(0) == 0) {
            m_owner.m_running = false;
            return; // joined an earlier round
        }
        Q_EMIT m_owner.started();
        try {
            // A connection of its own for each round: a restore puts a new file in place of the old one.
            m_dm = std::make_unique<TfrmDM>(m_values);
            m_dm->openDatabase(m_setup.databasePath);
            // Closes the connection on this thread however the try block is left, and after an
            // exception before the handler emits failed.
            const auto closeAfter = qScopeGuard([this] { m_dm.reset(); });
            m_values.TodayText = RunTimeValues::dateText(QDate::currentDate());
            const auto book = FolderExchange::syncedBook(m_dm->db());
            if (!book)
                throw NotJoined();
            m_values.CurrentBook = *book;
            DeviceIdentity identity = DeviceIdentity::ofProgramFolder(m_setup.programFolder);
            const SyncRound::Report report =
                SyncRound::run(*m_dm, identity, {.checkpointEvery = m_setup.checkpointEvery, .slice = m_setup.slice});
            // Cleared before the signal, so a receiver that asks idle does not count the round
            // just ended.
            m_owner.m_running = false;
            Q_EMIT m_owner.finished(report);
        } catch (const NotJoined &e) {
            fail(Failure::NotJoined, e);
        } catch (const CopiedProgramFolder &e) {
            fail(Failure::CopiedProgramFolder, e);
        } catch (const HouseholdRefused &e) {
            fail(Failure::Refused, e);
        } catch (const std::exception &e) {
            fail(Failure::Other, e);
        }
    }

private:
    void fail(Failure failure, const std::exception &e)
    {
        m_owner.m_running = false;
        Q_EMIT m_owner.failed(failure, QString::fromUtf8(e.what()));
    }

    BackgroundSync &m_owner;
    Setup m_setup;
    RunTimeValues m_values;
    std::unique_ptr<TfrmDM> m_dm;
};

BackgroundSync::BackgroundSync(const Setup &setup, QObject *parent) : QObject(parent)
{
    // Lets the report be copied into a queued signal to a receiver in another thread.
    qRegisterMetaType<SyncRound::Report>();
    // Made without a parent, since Qt does not move an object that has one to another thread; it
    // is deleted when the thread finishes.
    m_worker = new Worker(*this, setup);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

BackgroundSync::~BackgroundSync()
{
    // quit takes effect once the running round returns to the event loop. The wait keeps this
    // object alive until then, as the worker holds a reference to it.
    m_thread.quit();
    m_thread.wait();
}

void BackgroundSync::request()
{
    // Three requests before the round starts raise the count to 3 but post one call.
    if (m_queued.fetch_add(1) == 0)
        QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->round(); }, Qt::QueuedConnection);
}

bool BackgroundSync::waitIdle(int ms)
{
    const QDeadlineTimer deadline(ms);
    // Idleness is tested before the deadline, so waitIdle(0) simply asks. The calling thread is
    // blocked meanwhile, and signals queued to it arrive afterwards.
    while (!idle()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace orvalo::sync
