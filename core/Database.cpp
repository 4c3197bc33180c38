#include "core/Database.h"

#include "core/DbError.h"
#include "core/PinyinCollation.h"
#include "core/Schema.h"

#include "core/platform/Platform.h"

#include <QFile>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>

namespace orvalo {

namespace {

// How long a statement waits for another program that holds the book; ORVALO_BUSY_WAIT_MS overrides it.
int busyWaitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ORVALO_BUSY_WAIT_MS", &ok);
    return ok && ms >= 0 ? ms : 10000;
}

// Opens the connection and sets the wait before any statement touches the file.
sqlite3 *openConnection(const QString &path, const char *what)
{
    sqlite3 *db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    // CREATE is for databases attached later (copies); callers check the main file themselves.
    if (sqlite3_open_v2(utf8.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw DbError(std::string(what) + ": " + message);
    }
    sqlite3_busy_timeout(db, busyWaitMs());
    sqlite3_extended_result_codes(db, 1);
    return db;
}

QString quoteLiteral(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

Database::~Database()
{
    close();
}

void Database::open(const QString &path, const QString &key)
{
    close();
    if (!QFile::exists(path))
        throw DbError("database file does not exist: " + path.toStdString());
    m_db = openConnection(path, "cannot open database");
    m_path = path;
    m_key = key;
    try {
        registerPinyinCollation(m_db);
        // The key cannot be a bound parameter in a pragma; it is a build setting, quoted.
        exec(QStringLiteral("PRAGMA key = ") + quoteLiteral(key));
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        configure();
    } catch (const DbError &) {
        close();
        throw;
    }
}

void Database::create(const QString &path, const QString &key)
{
    if (QFile::exists(path))
        throw DbError("database file already exists: " + path.toStdString());
    close();
    createPrivateFile(path);
    m_db = openConnection(path, "cannot create database");
    m_path = path;
    m_key = key;
    registerPinyinCollation(m_db);
    exec(QStringLiteral("PRAGMA key = ") + quoteLiteral(key));
    configure();
    Schema::create(*this);
}

void Database::configure()
{
    exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
    // Decrypted pages stay in memory, so totals over a large book do not decrypt it again.
    exec(QStringLiteral("PRAGMA cache_size = -131072"));
    // Statement journals and sorts stay in memory: written to temporary files they were encrypted
    // page by page, which made every posting under triggers slow.
    exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
}

Statement Database::reused(const QString &sql)
{
    if (!m_db)
        throw DbError("the database is not open");
    if (sqlite3_stmt *kept = m_kept.take(sql))
        return Statement(m_db, kept, this, sql);
    Statement fresh(m_db, sql);
    sqlite3_stmt *stmt = fresh.m_stmt;
    fresh.m_stmt = nullptr;
    return Statement(m_db, stmt, this, sql);
}

void Database::giveBack(const QString &sql, sqlite3_stmt *stmt)
{
    // Reset ends the statement's read, so a kept statement never holds the file.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!m_db || m_kept.contains(sql) || m_kept.size() >= 256) {
        sqlite3_finalize(stmt);
        return;
    }
    m_kept.insert(sql, stmt);
}

void Database::openBeside(const Database &other)
{
    if (!other.isOpen())
        throw DbError("the database is not open");
    open(other.m_path, other.m_key);
}

bool Database::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

void Database::close()
{
    for (sqlite3_stmt *stmt : std::as_const(m_kept))
        sqlite3_finalize(stmt);
    m_kept.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_key.clear();
    m_depth = 0;
    m_touched.clear();
}

Statement Database::prepare(const QString &sql)
{
    if (!m_db)
        throw DbError("the database is not open");
    return Statement(m_db, sql);
}

void Database::exec(const QString &sql)
{
    if (!m_db)
        throw DbError("the database is not open");
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throwSqliteError(sqlite3_extended_errcode(m_db), message);
    }
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

void createPrivateFile(const QString &path)
{
    // Only the owner may read a book: the database password is built into the program.
    try {
        platform::createPrivateFile(path);
    } catch (const std::runtime_error &e) {
        throw DbError(e.what());
    }
}

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::userVersion()
{
    return static_cast<int>(scalarInt(QStringLiteral("PRAGMA user_version")).value_or(0));
}

void Database::touch(const QString &table)
{
    m_touched.insert(table);
    if (m_depth == 0) {
        // Written outside a transaction: the statement committed on its own.
        const QStringList tables(m_touched.begin(), m_touched.end());
        m_touched.clear();
        Q_EMIT committed(tables);
    }
}

void Database::begin()
{
    exec(m_depth == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                      : QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    ++m_depth;
}

void Database::commit()
{
    --m_depth;
    if (m_depth > 0) {
        exec(QStringLiteral("RELEASE sp%1").arg(m_depth));
        return;
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        ++m_depth;
        throw;
    }
    QStringList tables(m_touched.begin(), m_touched.end());
    tables.sort();
    m_touched.clear();
    if (!tables.isEmpty())
        Q_EMIT committed(tables);
}

void Database::rollback()
{
    --m_depth;
    if (!m_db)
        return;
    if (m_depth > 0) {
        sqlite3_exec(m_db, QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1").arg(m_depth).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        return;
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_touched.clear();
}

Transaction::Transaction(Database &db) : m_db(db)
{
    m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

} // namespace orvalo
