#pragma once

#include "core/ProgramFolder.h"
#include "update/logic/Descriptor.h"
#include "update/logic/PackageArchive.h"
#include "update/logic/UpdaterSettings.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace orvalo::update {

class Fetch;

// The updater's work: "检测" reads the server's list of packages and offers those newer than the ones
// installed; "升级" downloads the ticked ones, verifies each against the maker's key, unpacks the
// verified ones and records their dates. Both run asynchronously on the caller's event loop (the
// server's list is read on a worker thread); either may be cancelled while it transfers.
class Updater : public QObject
{
    Q_OBJECT
public:
    enum class State { NoUpdate, Downloading, Finished, Error };
    static QString stateText(State state);

    struct Row
    {
        OfferedPackage package;
        bool ticked = true;
        State state = State::NoUpdate;
    };

    enum class CheckOutcome { Failed, NothingNew, Listed, Cancelled };

    Updater(const ProgramFolder &folder, UpdaterSettings settings, QObject *parent = nullptr);
    ~Updater() override;

    void setToday(const QDate &today) { m_today = today; }
    bool busy() const { return m_busy; }

    void check();
    const QList<Row> &rows() const { return m_rows; }
    void setTicked(int row, bool ticked);
    void update();
    // Stops a running check or the downloads of an update ("取消"); nothing of that update is installed
    // or recorded, and its packages are listed as before. Ends with checked(Cancelled) or updateCancelled().
    void cancel();
    // Why packages of the last update were not unpacked, one text each.
    const QStringList &problems() const { return m_problems; }
    // Starts AccountUp when a verified package of the last update delivered it; false when not started.
    bool startFollowUp() const;

    // Asked for each existing file a package would replace (Account excepted); answers "No to all" when unset.
    std::function<ReplaceAnswer(const QString &relativePath)> askReplace;

Q_SIGNALS:
    void statusChanged(const QString &text);
    void rowsChanged();
    void rowStateChanged(int row);
    void downloadProgress(qint64 received, qint64 total);
    void packagesProgress(int done, int total);
    void checked(Updater::CheckOutcome outcome);
    void updated();
    void updateCancelled();

private:
    void copyDatabase() const;
    void analyse(const QByteArray &descriptor);
    void listOffered(const std::optional<QList<OfferedPackage>> &offered);
    Fetch *fetch(const QUrl &url, const QString &filePath, qint64 maxBytes, int deadlineMilliseconds);
    void downloadNext();
    void fetchSignature(int row);
    void settle(int row, bool verified);
    void unpackVerified();
    void setState(int row, State state);
    QString downloadPath(const QString &name) const;

    ProgramFolder m_folder;
    UpdaterSettings m_settings;
    QDate m_today = QDate::currentDate();
    QNetworkAccessManager m_network;
    QPointer<Fetch> m_fetch;
    QList<Row> m_rows;
    QStringList m_verified;
    QStringList m_problems;
    int m_next = 0;
    int m_analysis = 0; // counts analyses; a result of an earlier (cancelled) one is dropped
    bool m_busy = false;
    bool m_updating = false;
    bool m_followUp = false;
};

} // namespace orvalo::update
