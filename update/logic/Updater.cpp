/*
 * Drives an update in two phases on the event loop. check() copies the database, fetches the
 * descriptor, has it parsed on a worker thread and lists the packages newer than what is here.
 * update() then takes the ticked rows one by one through downloadNext(), fetchSignature() and
 * settle(), which calls downloadNext() again; when m_next passes the last row, unpackVerified()
 * installs what was verified. m_busy keeps the phases from overlapping, m_updating tells cancel()
 * which one is running, and m_fetch holds the current transfer.
 */
#include "update/logic/Updater.h"

#include "BuildSettings.h"
#include "core/BackupRestore.h"
#include "core/platform/Platform.h"
#include "core/Database.h"
#include "core/DbError.h"
#include "update/logic/Fetch.h"
#include "update/logic/InstalledRecord.h"
#include "update/logic/PackageSignature.h"
#include "update/logic/PackageTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QtConcurrent/QtConcurrentRun>

namespace orvalo::update {

namespace {

// Only a cap on the download: verification accepts exactly 64 raw bytes.
constexpr qint64 MaxSignatureBytes = 4096;

// A download keeps this name until its signature is verified; settle() then renames it, so the
// plain name stands for a verified package of the run.
QString partOf(const QString &path)
{
    return path + QStringLiteral(".part");
}

} // namespace

QString Updater::stateText(State state)
{
    switch (state) {
    case State::NoUpdate: return QStringLiteral("No update");
    case State::Downloading: return QStringLiteral("Download...");
    case State::Finished: return QStringLiteral("Finish");
    case State::Error: return QStringLiteral("Error");
    }
    return {};
}

Updater::Updater(const ProgramFolder &folder, UpdaterSettings settings, QObject *parent)
    : QObject(parent), m_folder(folder), m_settings(std::move(settings))
{
}

// The Fetch refers to m_network. Left to ~QObject() as a child, it would be deleted only after
// this class's members are gone.
Updater::~Updater()
{
    delete m_fetch;
}

QString Updater::downloadPath(const QString &name) const
{
    return m_folder.path(downloadFolder() + u'/' + name);
}

void Updater::copyDatabase() const
{
    const QString db = m_folder.databasePath();
    if (!QFileInfo(db).isFile())
        return;
    // A checked copy through the database itself: a raw copy of a file in use can be torn. It replaces
    // the day's copy only once it is complete; if it cannot be made the check goes on without it.
    try {
        Database database;
        database.open(db, QString::fromUtf8(build::DatabasePassword));
        BackupRestore::backup(database, m_folder.path(QStringLiteral("Backup/") + m_today.toString(QStringLiteral("yyyyMMdd"))
                                                          + QStringLiteral("db.hbq")));
    } catch (const DbError &) {
    }
}

// Returns the transfer not yet started, so that the caller can connect its signals before start().
// It overwrites m_fetch, so the previous transfer must have ended.
Fetch *Updater::fetch(const QUrl &url, const QString &filePath, qint64 maxBytes, int deadlineMilliseconds)
{
    m_fetch = new Fetch(m_network, url, filePath,
                        {maxBytes, m_settings.stallMilliseconds, deadlineMilliseconds, m_settings.minimumBytesPerSecond,
                         m_settings.rateWindowMilliseconds},
                        this);
    return m_fetch;
}

void Updater::check()
{
    if (m_busy)
        return;
    m_busy = true;
    for (const QString &folder : {downloadFolder(), QStringLiteral("Backup"), QStringLiteral("Data"),
                                  QStringLiteral("Music"), QStringLiteral("InDate")})
        ProgramFolder::makePrivateFolder(m_folder.path(folder));
    copyDatabase();
    Q_EMIT statusChanged(QStringLiteral("检测升级文件..."));

    fetch(m_settings.descriptorUrl(), QString(), m_settings.maxDescriptorBytes, m_settings.descriptorDeadlineMilliseconds);
    connect(m_fetch, &Fetch::finished, this, [this](bool ok) {
        const QByteArray descriptor = m_fetch->data();
        // This runs inside the Fetch's own finished signal, so the object may only be deleted once
        // control is back in the event loop.
        m_fetch->deleteLater();
        if (ok)
            analyse(descriptor);
        else
            listOffered(std::nullopt);
    });
    m_fetch->start();
}

void Updater::analyse(const QByteArray &descriptor)
{
    Q_EMIT statusChanged(QStringLiteral("分析升级文件..."));
    // The text is the server's: read it on a worker thread, so the window answers meanwhile.
    const int analysis = ++m_analysis;
    const QString today = m_today.toString(QStringLiteral("yyyy-MM-dd"));
    auto *watcher = new QFutureWatcher<std::optional<QList<OfferedPackage>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, analysis] {
        watcher->deleteLater();
        // cancel() raises m_analysis, so a late result is dropped: a parse started as number 4
        // finds the counter at 5.
        if (analysis == m_analysis)
            listOffered(watcher->result());
    });
    // The lambda captures copies, so the worker thread touches no member of this object.
    watcher->setFuture(QtConcurrent::run([descriptor, today] { return parseDescriptor(descriptor, today); }));
}

void Updater::listOffered(const std::optional<QList<OfferedPackage>> &offered)
{
    // A failed check leaves the rows of the previous one in place.
    if (!offered) {
        m_busy = false;
        Q_EMIT statusChanged(QStringLiteral("检测升级文件失败!"));
        Q_EMIT checked(CheckOutcome::Failed);
        return;
    }
    const InstalledRecord installed(m_folder.path(QStringLiteral("update.ini")));
    m_rows.clear();
    // Dates are compared as text, which follows the calendar only while they are year-month-day
    // with leading zeros. A package must be newer than both its record and this build: without a
    // record the fallback 1905-08-10 loses to any later build date, which then decides. An equal
    // date is not offered again.
    for (const OfferedPackage &p : *offered)
        if (p.date > std::max(installed.installedDate(p.name), m_settings.buildDate))
            m_rows.append({p});
    Q_EMIT rowsChanged();
    QFile::remove(downloadPath(QStringLiteral("Account.zip")));
    // Cleared before the signals, so a slot connected to checked() can call update() at once.
    m_busy = false;
    Q_EMIT statusChanged(QStringLiteral("就绪..."));
    Q_EMIT checked(m_rows.isEmpty() ? CheckOutcome::NothingNew : CheckOutcome::Listed);
}

void Updater::cancel()
{
    if (!m_busy)
        return;
    delete m_fetch; // ends its transfer without a word
    // Disowns a parse that is still running; the worker itself is not stopped.
    ++m_analysis;
    m_busy = false;
    Q_EMIT downloadProgress(0, 0);
    Q_EMIT statusChanged(QStringLiteral("已取消"));
    // A cancelled check has no row states or downloaded packages to undo.
    if (!m_updating) {
        Q_EMIT checked(CheckOutcome::Cancelled);
        return;
    }
    m_updating = false;
    // Nothing was unpacked yet: whatever this run fetched goes, and every row is as it was listed.
    for (int row = 0; row < m_rows.size(); ++row) {
        // A Downloading row may have a .part file and a Finished row its renamed package. For an
        // Error row settle() has already removed the .part, so just the state is reset.
        const QString target = downloadPath(m_rows[row].package.name);
        if (m_rows[row].state == State::Downloading)
            QFile::remove(partOf(target));
        if (m_rows[row].state == State::Finished)
            QFile::remove(target);
        if (m_rows[row].state != State::NoUpdate)
            setState(row, State::NoUpdate);
    }
    m_verified.clear();
    Q_EMIT packagesProgress(0, int(m_rows.size()));
    Q_EMIT updateCancelled();
}

// Ignored during a run, because downloadNext() reads the ticks as it goes and a late change would
// alter what is fetched.
void Updater::setTicked(int row, bool ticked)
{
    if (!m_busy && row >= 0 && row < m_rows.size())
        m_rows[row].ticked = ticked;
}

void Updater::setState(int row, State state)
{
    m_rows[row].state = state;
    Q_EMIT rowStateChanged(row);
}

void Updater::update()
{
    if (m_busy)
        return;
    m_busy = true;
    m_updating = true;
    m_verified.clear();
    m_problems.clear();
    m_followUp = false;
    m_next = 0;
    QDir(m_folder.root()).mkpath(downloadFolder());
    Q_EMIT statusChanged(QStringLiteral("正在下载升级文件..."));
    Q_EMIT packagesProgress(0, int(m_rows.size()));
    downloadNext();
}

// Unticked rows count as progress too, so the total is reached: with three rows and only the
// middle one unticked, the signal carries 0, 1, 2, 3.
void Updater::downloadNext()
{
    while (m_next < m_rows.size() && !m_rows[m_next].ticked) {
        ++m_next;
        Q_EMIT packagesProgress(m_next, int(m_rows.size()));
    }
    if (m_next >= m_rows.size()) {
        unpackVerified();
        return;
    }
    const int row = m_next;
    const OfferedPackage &p = m_rows[row].package;
    setState(row, State::Downloading);
    // Whatever was there before is not what this run verifies.
    QFile::remove(downloadPath(p.name));
    fetch(QUrl(p.url), partOf(downloadPath(p.name)), m_settings.maxPackageBytes, m_settings.packageDeadlineMilliseconds);
    connect(m_fetch, &Fetch::progress, this, &Updater::downloadProgress);
    connect(m_fetch, &Fetch::finished, this, [this, row](bool ok) {
        m_fetch->deleteLater();
        if (ok)
            fetchSignature(row);
        else
            settle(row, false);
    });
    m_fetch->start();
}

// The package waits in its .part file meanwhile. The signature is small, so it stays in memory and
// gets the descriptor's deadline instead of the package's.
void Updater::fetchSignature(int row)
{
    const OfferedPackage &p = m_rows[row].package;
    fetch(QUrl(p.url + QStringLiteral(".sig")), QString(), MaxSignatureBytes, m_settings.descriptorDeadlineMilliseconds);
    connect(m_fetch, &Fetch::finished, this, [this, row](bool ok) {
        const QByteArray signature = m_fetch->data();
        m_fetch->deleteLater();
        const OfferedPackage &offered = m_rows[row].package;
        // The name and date are those the descriptor offered, so an old package listed under a
        // newer date fails here. A failed signature download skips the verification.
        settle(row, ok && PackageSignature::verifyFile(m_settings.publicKey, offered.name, offered.date,
                                                       partOf(downloadPath(offered.name)), signature));
    });
    m_fetch->start();
}

void Updater::settle(int row, bool verified)
{
    const QString target = downloadPath(m_rows[row].package.name);
    // QFile::rename() does not overwrite an existing file, which is why downloadNext() removed the
    // old target first.
    if (verified && QFile::rename(partOf(target), target)) {
        m_verified << m_rows[row].package.name;
        setState(row, State::Finished);
    } else {
        QFile::remove(partOf(target));
        setState(row, State::Error);
    }
    Q_EMIT downloadProgress(0, 0);
    ++m_next;
    Q_EMIT packagesProgress(m_next, int(m_rows.size()));
    // A failed row does not end the run; the remaining ticked rows are still tried.
    downloadNext();
}

void Updater::unpackVerified()
{
    // A newly delivered updater comes from Update.zip of this run only.
    QFile::remove(downloadPath(platform::executableName(QStringLiteral("Update"))));
    const InstalledRecord installed(m_folder.path(QStringLiteral("update.ini")));
    const auto ask = [this](const QString &path) {
        // Without a callback existing files are kept, apart from the one replaced without asking.
        return askReplace ? askReplace(path) : ReplaceAnswer::NoToAll;
    };
    // Goes by the table's order, not the order of the rows, so AccountUp.zip is unpacked last
    // however the server listed it.
    for (const PackageKind &kind : Packages) {
        const QString name = QLatin1String(kind.name);
        if (!m_verified.contains(name))
            continue;
        const QString destination = m_folder.path(QLatin1String(kind.destination));
        // Account is replaced by renaming the new one over it, so it is never missing.
        const UnpackResult result = unpackPackage(downloadPath(name), destination,
                                                  name == QLatin1String("Account.zip") ? platform::executableName(QStringLiteral("Account")) : QString(),
                                                  ask);
        // Always finds a row: the names in m_verified were taken from m_rows, and check() cannot
        // rebuild the rows while m_busy is set.
        const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.package.name == name; });
        if (!result.ok) {
            // Only this package is given up. Its date is not recorded, so a later check can offer
            // it again.
            m_problems << QStringLiteral("升级包 %1 %2，未能升级。").arg(name, result.problem);
            setState(int(row - m_rows.begin()), State::Error);
            continue;
        }
        if (!installed.record(name, row->package.date))
            m_problems << QStringLiteral("无法写入 update.ini，%1 下次仍会列出。").arg(name);
        // Counts only when it landed in the program folder, where startFollowUp() looks. A copy
        // unpacked to Update.d, or one the user declined to replace, does not set the flag.
        if (*kind.destination == '\0' && result.written.contains(platform::executableName(QStringLiteral("AccountUp"))))
            m_followUp = true;
    }
    m_busy = false;
    m_updating = false;
    Q_EMIT updated();
}

// m_followUp keeps the result of the last run until update() resets it. The program is started
// detached, so it can outlive this process, with the program folder as its working directory.
bool Updater::startFollowUp() const
{
    const QString program = m_folder.path(platform::executableName(QStringLiteral("AccountUp")));
    return m_followUp && QFileInfo(program).isFile()
        && QProcess::startDetached(program, {}, m_folder.root());
}

} // namespace orvalo::update
