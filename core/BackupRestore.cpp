#include "core/BackupRestore.h"

#include "BuildSettings.h"
#include "core/Database.h"
#include "core/BackupRestoreLedger.h"
#include "core/BackupRestoreRules.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/Schema.h"
#include "core/SchemaParts.h"
#include "core/ValidationError.h"
#include "core/platform/Platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <optional>
#include <stdexcept>

namespace orvalo::BackupRestore {

namespace {

QString key()
{
    return QString::fromUtf8(build::DatabasePassword);
}

QMap<QString, qint64> rowCounts(Database &db, const QString &schema = QStringLiteral("main"))
{
    QMap<QString, qint64> counts;
    // An older book being copied before its upgrade lacks the tables later versions add.
    const int version = db.scalarInt(QStringLiteral("PRAGMA %1.user_version").arg(schema)).value_or(0);
    for (const Schema::Table &table : Schema::tables())
        if (table.since <= version)
            counts.insert(QLatin1String(table.name),
                          db.scalarInt(QStringLiteral("SELECT count(*) FROM %1.%2").arg(schema, QLatin1String(table.name)))
                              .value_or(-1));
    return counts;
}

bool quickCheckOk(Database &db, const QString &schema = QStringLiteral("main"))
{
    return db.scalarText(QStringLiteral("PRAGMA %1.quick_check").arg(schema)) == QLatin1String("ok");
}

// Ends the connection's transaction after a failure; SQLite may have ended it already, and the first
// error is the one to tell.
void rollbackQuietly(Database &db)
{
    try {
        db.exec(QStringLiteral("ROLLBACK"));
    } catch (const DbError &) {
    }
}

void syncFile(const QString &path)
{
    platform::flushPathToDisk(path);
}

// Replaces the target in one step; QFile::rename refuses an existing target.
void replaceFile(const QString &from, const QString &to)
{
    syncFile(from);
    if (!platform::moveReplacing(from, to))
        throw DbError("cannot move " + from.toStdString() + " to " + to.toStdString());
    syncFile(QFileInfo(to).absolutePath());
}

// Inside the caller's transaction: an encrypted copy of the open database into the (empty) database
// attached as schema, checked against it table by table.
void exportInto(Database &db, const QString &schema)
{
    db.exec(QStringLiteral("SELECT sqlcipher_export('%1')").arg(schema));
    db.exec(QStringLiteral("PRAGMA %1.user_version = %2").arg(schema).arg(db.userVersion()));
    if (rowCounts(db, schema) != rowCounts(db) || !quickCheckOk(db, schema))
        throw DbError("the copy of the database did not check out");
}

// An encrypted copy of the open database into a file just made for it (empty, mode 0600), read in one
// transaction so a commit of another program falls wholly before or after it. A copy that fails is
// removed: it is ours and half made.
void exportCopy(Database &db, const QString &path)
{
    db.run(QStringLiteral("ATTACH DATABASE ? AS backup KEY ?"), path, key());
    try {
        db.exec(QStringLiteral("BEGIN"));
        try {
            exportInto(db, QStringLiteral("backup"));
            db.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            rollbackQuietly(db);
            throw;
        }
    } catch (...) {
        db.exec(QStringLiteral("DETACH DATABASE backup"));
        QFile::remove(path);
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE backup"));
    Database copy;
    copy.open(path, key());
    if (!quickCheckOk(copy)) {
        copy.close();
        QFile::remove(path);
        throw DbError("the copy of the database did not check out");
    }
}

// Copies a file's bytes into a private file already made for them (a Staging), synced.
void copyInto(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw DbError("cannot read " + from.toStdString());
    QFile target(to);
    bool ok = target.open(QIODevice::WriteOnly | QIODevice::Truncate);
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
    }
    ok = ok && target.flush();
    target.close();
    if (!ok)
        throw DbError("cannot copy " + from.toStdString());
    syncFile(to);
}

// A staging file being written: made exclusively, private and locked while this object lives, so a
// later run can tell a file whose writer was killed from one still being written. It is removed (with
// its journal) when this object goes, unless it was published under its own name.
class Staging
{
public:
    explicit Staging(const QString &path) : m_path(path), m_file(lockedNew(path)) {}
    ~Staging()
    {
        if (!m_path.isEmpty()) {
            QFile::remove(m_path);
            QFile::remove(m_path + QStringLiteral("-journal"));
        }
    }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;
    QString path() const { return m_path; }
    // The file now stands under another name (or is gone): not ours to remove any more.
    void published() { m_path.clear(); }

private:
    static std::optional<platform::LockedNewFile> lockedNew(const QString &path)
    {
        try {
            return std::optional<platform::LockedNewFile>(std::in_place, path);
        } catch (const std::runtime_error &e) {
            throw DbError(e.what());
        }
    }
    QString m_path;
    std::optional<platform::LockedNewFile> m_file;
};

// What a backup or kept copy killed half way leaves in its folder; files still being written stay.
void removeStaleStaging(const QString &folder)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.hbq.part")}, QDir::Files | QDir::Hidden)) {
        if (platform::isUnlocked(dir.filePath(name))) {
            dir.remove(name);
            dir.remove(name + QStringLiteral("-journal"));
        }
    }
    for (const QString &name : dir.entryList({QStringLiteral("*.hbq.part-journal")}, QDir::Files | QDir::Hidden))
        if (!dir.exists(name.chopped(int(qstrlen("-journal")))))
            dir.remove(name);
}

// A kept copy's name: its staging file first, then linked under a name of its time no file has.
struct KeptName
{
    QString folder, stamp, staging;
};

KeptName keptName(const QString &folder)
{
    if (!ProgramFolder::makePrivateFolder(folder))
        throw DbError("cannot make the folder " + folder.toStdString());
    removeStaleStaging(folder);
    static std::atomic<int> copies{0};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    return {folder, stamp,
            QDir(folder).filePath(
                QStringLiteral("%1-%2-%3.hbq.part").arg(stamp).arg(QCoreApplication::applicationPid()).arg(++copies))};
}

// A link never replaces a file: a name another copy took is skipped, never overwritten.
QString publishKept(const KeptName &name)
{
    syncFile(name.staging);
    for (int n = 1; n < 1000; ++n) {
        const QString kept = QDir(name.folder).filePath(name.stamp + (n == 1 ? QString() : QStringLiteral("-%1").arg(n))
                                                        + QStringLiteral("-db.hbq"));
        if (platform::linkWithoutReplacing(name.staging, kept)) {
            syncFile(name.folder);
            return kept;
        }
        if (!platform::anythingAt(kept))
            break;
    }
    throw DbError("cannot keep a copy in " + name.folder.toStdString());
}

// Attaches a file that a transaction holds but never needs to roll back (one it only reads, or a staging
// file removed when the transaction fails): without its own journal a commit takes no super-journal,
// which a kill in the middle of the commit would leave behind for ever.
void attachWithoutJournal(Database &db, const QString &path, const QString &schema)
{
    db.run(QStringLiteral("ATTACH DATABASE ? AS %1 KEY ?").arg(schema), path, key());
    db.scalarText(QStringLiteral("PRAGMA %1.journal_mode = OFF").arg(schema));
}

// Raises a table's AUTOINCREMENT counter to at least seq, so no ID handed out before comes back.
void raiseCounter(Database &db, const QString &schema, const QString &table, qint64 seq)
{
    db.run(QStringLiteral("UPDATE %1.sqlite_sequence SET seq = max(seq, ?) WHERE name = ?").arg(schema), seq, table);
    if (db.changes() == 0)
        db.run(QStringLiteral("INSERT INTO %1.sqlite_sequence (name, seq) VALUES (?, ?)").arg(schema), table, seq);
}

QString usableProblem(Database &db)
{
    return quickCheckOk(db) ? Schema::shapeProblem(db) : QStringLiteral("quick_check failed");
}

// A private copy of a file (opening a database may write to it: a journal left behind is rolled back),
// claimed in the folder for as long as it lives.
struct PrivateCopy
{
    PrivateCopy(const QString &from, const QString &folder, const char *what)
        : staging(QDir(folder).filePath(QStringLiteral("restore-%1-%2-%3.hbq.part")
                                            .arg(QLatin1String(what))
                                            .arg(QCoreApplication::applicationPid())
                                            .arg(QDateTime::currentMSecsSinceEpoch())))
    {
        copyInto(from, staging.path());
    }
    Staging staging;
};

// The derived tables: kept by triggers from the rows, so made afresh from the restored rows, never taken.
bool isDerived(const Schema::Table &table)
{
    if (qstrcmp(table.name, "UTotals") == 0)
        return true;
    for (const Schema::Aggregate &a : Schema::aggregates())
        if (qstrcmp(table.name, a.table) == 0)
            return true;
    return false;
}

QStringList columnNames(const Schema::Table &table)
{
    QStringList names;
    for (const Schema::Column &c : table.columns)
        names << QLatin1String(c.name);
    return names;
}

// Refuses the first row of the backup's table whose values do not fit our declaration of them.
void checkValues(Database &db, const Schema::Table &table)
{
    QStringList fits, which;
    for (const Schema::Column &c : table.columns) {
        const QString condition = BackupRestoreRules::valueCondition(table, c);
        fits << QLatin1Char('(') + condition + QLatin1Char(')');
        which << QStringLiteral("WHEN NOT (%1) THEN '%2 holds ' || quote(substr(%2, 1, 40)) || ' (' || typeof(%2) || "
                                "CASE WHEN typeof(%2) = 'text' AND length(%2) > 40 THEN ' of ' || length(%2) || ' characters' "
                                "ELSE '' END || ')'")
                     .arg(condition, QLatin1String(c.name));
    }
    Statement st = db.prepare(QStringLiteral("SELECT %1, CASE %2 END FROM src.%3 WHERE NOT (%4) LIMIT 1")
                                  .arg(table.key ? QStringLiteral("0") : QStringLiteral("rowid"),
                                       which.join(QLatin1Char(' ')), QLatin1String(table.name),
                                       fits.join(QStringLiteral(" AND "))));
    if (st.next())
        throw DbError(QStringLiteral("%1, row %2: %3").arg(QLatin1String(table.name)).arg(st.integer(0)).arg(st.text(1)).toStdString());
}

// The backup may carry triggers or views of its own: ours are made by our schema, never taken from a
// file, and a file that brings others is not a backup of ours.
void checkNoForeignCode(Database &db)
{
    Statement st = db.prepare(QStringLiteral(
        "SELECT type, name FROM src.sqlite_master WHERE type IN ('trigger', 'view') "
        "AND name NOT IN (SELECT name FROM main.sqlite_master WHERE type IN ('trigger', 'view')) LIMIT 1"));
    if (st.next())
        throw DbError(QStringLiteral("the backup carries a %1 of its own: %2").arg(st.text(0), st.text(1)).toStdString());
}

// Copies the checked rows of the backup (attached as src, of the given version) into a database made
// with our schema, whose triggers build the derived tables from them. IDs and AUTOINCREMENT counters go along.
void copyRows(Database &db, int version, const std::function<void()> &tableDone)
{
    Transaction tx(db);
    // A book that syncs keeps before-images of its rows: the restored file makes its own again from
    // here (the backup's are not carried over; a merge that needs older ones rebuilds the book).
    const bool synced = version >= Schema::parts::SyncVersion &&
                        db.scalarInt(QStringLiteral("SELECT count(*) FROM src.SyncBook")).value_or(0) > 0;
    if (synced)
        for (const QString &statement : Schema::undoStatements())
            db.exec(statement);
    checkNoForeignCode(db);
    for (const Schema::Table &current : Schema::tables()) {
        tableDone();
        if (current.since > version || isDerived(current))
            continue; // a later table starts empty, as the upgrade makes it; derived ones are rebuilt
        // The columns the backup's version has; later ones take their defaults, as the upgrade gives them.
        const Schema::Table table = current.at(version);
        checkValues(db, table);
        const QString columns = columnNames(table).join(QStringLiteral(", "));
        const QString name = QLatin1String(table.name);
        db.exec(QStringLiteral("DELETE FROM main.%1").arg(name)); // the account kinds a new file ships with
        try {
            db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1 ORDER BY %3")
                        .arg(name, columns, table.key ? QLatin1String(table.key) : QLatin1String("rowid")));
        } catch (const ValidationError &) {
            throw DbError(QStringLiteral("the amounts of %1 add up beyond the exact range").arg(name).toStdString());
        }
    }
    Statement counters = db.prepare(QStringLiteral("SELECT name, seq, typeof(seq) FROM src.sqlite_sequence"));
    while (counters.next()) {
        if (!Schema::hasColumn(counters.text(0), QStringLiteral("ID")))
            continue;
        if (counters.text(2) != QLatin1String("integer"))
            throw DbError("the counter of " + counters.text(0).toStdString() + " is not an integer");
        if (counters.integer(1) > BackupRestoreRules::HighestId)
            throw DbError(QStringLiteral("the counter of %1 stands at %2 and leaves no room for new rows")
                              .arg(counters.text(0))
                              .arg(counters.integer(1))
                              .toStdString());
        raiseCounter(db, QStringLiteral("main"), counters.text(0), counters.integer(1));
    }
    if (synced) {
        db.exec(QStringLiteral("DELETE FROM main.SyncUndo"));
        db.exec(QStringLiteral("UPDATE main.SyncBook SET theUndoing = 0, theUndoFloor = "
                               "(SELECT coalesce(max(seq), 0) FROM main.sqlite_sequence WHERE name = 'SyncUndo')"));
    }
    tx.commit();
}

} // namespace

QString backupFileName(const QString &folder, const QString &todayText)
{
    return QDir(folder).filePath(todayText + QStringLiteral(".hbq"));
}

void backup(Database &db, const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw DbError("the folder does not exist: " + folder.toStdString());
    if (QFileInfo(target).isDir())
        throw DbError("a folder stands where the backup file goes: " + target.toStdString());
    removeStaleStaging(folder);
    Staging staging(target + QStringLiteral(".part"));
    exportCopy(db, staging.path());
    replaceFile(staging.path(), target);
    staging.published();
}

QString keepCopy(Database &db, const QString &folder)
{
    const KeptName name = keptName(folder);
    const Staging claim(name.staging);
    exportCopy(db, name.staging);
    return publishKept(name);
}

QString backupProblem(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("no such file");
    try {
        const PrivateCopy probe(path, QDir::tempPath(), "probe");
        Database candidate;
        candidate.open(probe.staging.path(), key());
        return usableProblem(candidate);
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
}

namespace {

// Builds the restored book beside the database: a new file with our schema, holding the backup's
// checked rows (upgraded as a file of its version would be), checked itself and against the ledger
// check, after the repair when it is asked for (what it changed is returned).
QStringList buildRestored(const QString &backupFile, const QString &target, RestoreMode mode,
                          const std::function<void()> &tableDone)
{
    if (!QFileInfo(backupFile).isFile())
        throw DbError("no such file: " + backupFile.toStdString());
    const PrivateCopy source(backupFile, QFileInfo(target).absolutePath(), "source");
    int version = 0;
    {
        Database backup;
        backup.open(source.staging.path(), key());
        const QString problem = usableProblem(backup);
        if (!problem.isEmpty())
            throw DbError(problem.toStdString());
        version = backup.userVersion();
    }
    Database restored;
    restored.open(target, key()); // the empty staging file
    Schema::create(restored);
    attachWithoutJournal(restored, source.staging.path(), QStringLiteral("src"));
    try {
        copyRows(restored, version, tableDone);
    } catch (...) {
        restored.exec(QStringLiteral("DETACH DATABASE src"));
        throw;
    }
    restored.exec(QStringLiteral("DETACH DATABASE src"));
    if (!quickCheckOk(restored))
        throw DbError("the restored database did not check out");
    const QStringList repairs = mode == RestoreMode::Repair ? BackupRestoreLedger::repair(restored) : QStringList();
    const QString contradiction = BackupRestoreLedger::problem(restored);
    if (!contradiction.isEmpty())
        throw ContradictoryBackup(contradiction.toStdString());
    return repairs;
}

// Inside the exclusive transaction: the live book's rows are replaced by those of the restored book
// (attached as restored), with its derived tables; our triggers are set aside meanwhile and made again
// as they were, so nothing is counted twice. Counters only rise.
void replaceRows(Database &db, const std::function<void()> &tableDone)
{
    QList<std::pair<QString, QString>> triggers;
    {
        Statement st = db.prepare(QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger'"));
        while (st.next())
            triggers.append({st.text(0), st.text(1)});
    }
    for (const auto &trigger : std::as_const(triggers))
        db.exec(QStringLiteral("DROP TRIGGER main.\"%1\"").arg(trigger.first));
    for (const Schema::Table &table : Schema::tables()) {
        tableDone();
        const QString name = QLatin1String(table.name);
        const QString columns = columnNames(table).join(QStringLiteral(", "));
        db.exec(QStringLiteral("DELETE FROM main.%1").arg(name));
        db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM restored.%1").arg(name, columns));
    }
    Statement counters = db.prepare(QStringLiteral("SELECT name, seq FROM restored.sqlite_sequence"));
    while (counters.next())
        raiseCounter(db, QStringLiteral("main"), counters.text(0), counters.integer(1));
    for (const auto &trigger : std::as_const(triggers))
        db.exec(trigger.second);
    if (rowCounts(db) != rowCounts(db, QStringLiteral("restored")) || !quickCheckOk(db))
        throw DbError("the restored rows did not check out");
}

// Takes the book exclusively. The schema is read at once: a statement that reads it later, half way
// through another (as sqlcipher_export does), would fail with "database schema has changed" when
// another program changed it before the lock.
qint64 holdExclusively(Database &db)
{
    db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        db.scalarInt(QStringLiteral("SELECT count(*) FROM main.sqlite_master"));
        return db.scalarInt(QStringLiteral("PRAGMA main.data_version")).value_or(0);
    } catch (...) {
        rollbackQuietly(db);
        throw;
    }
}

// A copy of the book as it is now, made durable under its own name in the folder while no other
// program can write the book; returns its path with the book held exclusively (a transaction open)
// and unchanged since the copy. A book another program changed between the copy and the hold is
// copied again (the earlier copy removed: the book it shows is still the book).
QString keepBeforeReplacing(Database &db, const QString &folder)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const KeptName kept = keptName(folder);
        qint64 seen = 0;
        QString keptPath;
        {
            const Staging staging(kept.staging);
            attachWithoutJournal(db, kept.staging, QStringLiteral("kept"));
            try {
                seen = holdExclusively(db);
                try {
                    exportInto(db, QStringLiteral("kept"));
                    db.exec(QStringLiteral("COMMIT"));
                } catch (...) {
                    rollbackQuietly(db);
                    throw;
                }
            } catch (...) {
                db.exec(QStringLiteral("DETACH DATABASE kept"));
                throw;
            }
            db.exec(QStringLiteral("DETACH DATABASE kept"));
            keptPath = publishKept(kept);
        }
        if (holdExclusively(db) == seen)
            return keptPath;
        rollbackQuietly(db);
        QFile::remove(keptPath);
        syncFile(folder);
    }
    throw DbError(BusyMessage);
}

// Another program's restore or upgrade changing the schema under a statement is the book being in use.
[[noreturn]] void rethrowInTheSystemsWords(const DbError &e)
{
    if (QString::fromUtf8(e.what()).contains(QLatin1String("database schema has changed")))
        throw DbError(BusyMessage);
    throw;
}

} // namespace

Restored restore(Database &db, const ProgramFolder &folder, const QString &backupFile, RestoreMode mode, const Progress &progress)
{
    // Each table is copied once into the restored book and once into the live one.
    const qint64 total = 2 * qint64(Schema::tables().size());
    qint64 done = 0;
    const std::function<void()> tableDone = [&] {
        if (progress)
            progress(done++, total);
    };
    if (db.userVersion() != Schema::version())
        throw DbError("the open database is not of this program's version");
    const QString dataFolder = QFileInfo(db.path()).absolutePath();
    removeStaleStaging(dataFolder);
    // The slow part, while others may still work on the book: the backup made into a book of ours.
    const Staging restored(QDir(dataFolder).filePath(
        QStringLiteral("restore-book-%1-%2.hbq.part").arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch())));
    Restored result;
    try {
        result.repairs = buildRestored(backupFile, restored.path(), mode, tableDone);
    } catch (const ValidationError &e) {
        throw DbError(e.what());
    }

    // Then the old book copied whole into Backup/ under its name, and only after that, the book held
    // exclusively and unchanged since, its rows replaced: a kill at any moment leaves the old book, or
    // the restored one beside the old one's copy.
    attachWithoutJournal(db, restored.path(), QStringLiteral("restored"));
    try {
        try {
            result.kept = keepBeforeReplacing(db, folder.backupFolder());
        } catch (const DbError &e) {
            rethrowInTheSystemsWords(e);
        }
        try {
            replaceRows(db, tableDone);
            db.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            rollbackQuietly(db);
            QFile::remove(result.kept); // the book is still the one it shows
            throw;
        }
    } catch (const DbError &e) {
        db.exec(QStringLiteral("DETACH DATABASE restored"));
        rethrowInTheSystemsWords(e);
    } catch (...) {
        db.exec(QStringLiteral("DETACH DATABASE restored"));
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE restored"));
    tableDone();
    for (const Schema::Table &table : Schema::tables())
        db.touch(QLatin1String(table.name));
    return result;
}

} // namespace orvalo::BackupRestore
