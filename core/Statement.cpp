/*
 * Wraps one SQLite prepared statement: values are bound, next() steps to a row, and the readers
 * take the columns of that row. Parameters count from 1, columns from 0. A failed prepare, bind or
 * step goes through fail() to throwSqliteError, which chooses the exception. A statement with a
 * keeper goes back to its database when destroyed, any other is finalized.
 */
#include "core/Statement.h"

#include "core/Database.h"
#include "core/DbError.h"
#include "core/ValidationError.h"

#include <sqlcipher/sqlite3.h>

namespace orvalo {

Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // SQLite leaves the handle null on an error, so nothing leaks although the destructor does not
    // run after this throw.
    if (sqlite3_prepare_v2(db, utf8.constData(), utf8.size(), &m_stmt, nullptr) != SQLITE_OK)
        fail("prepare");
}

Statement::Statement(sqlite3 *db, sqlite3_stmt *stmt, Database *keeper, QString sql)
    : m_db(db), m_stmt(stmt), m_keeper(keeper), m_sql(std::move(sql))
{
}

Statement::~Statement()
{
    // A moved-from statement has no handle left, and finalizing null does nothing.
    if (m_keeper && m_stmt)
        m_keeper->giveBack(m_sql, m_stmt);
    else
        sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_keeper(other.m_keeper), m_sql(std::move(other.m_sql))
{
    other.m_stmt = nullptr;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone when this function returns.
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        fail("bind");
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail("bind");
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &value)
{
    // SQLite binds a null pointer as NULL, so an empty array passes "" to stay an empty BLOB.
    const int rc = value.isNull() ? sqlite3_bind_null(m_stmt, index)
                                  : sqlite3_bind_blob(m_stmt, index, value.constData() ? value.constData() : "",
                                                      int(value.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail("bind");
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        fail("bind");
    return *this;
}

// Stop at the first false: another step would run the statement again.
bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail("step");
}

void Statement::run()
{
    while (next()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Without this, a parameter left unbound next time would keep its old value.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    // The text is fetched first, so that the byte count is that of its UTF-8 form.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
}

Statement::Held Statement::held(int column) const
{
    // Ask before text() or bytes(), whose conversion may make the reported type meaningless.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return Held::Integer;
    case SQLITE_FLOAT:
        return Held::Real;
    case SQLITE_TEXT:
        return Held::Text;
    case SQLITE_BLOB:
        return Held::Blob;
    default:
        return Held::Null;
    }
}

// SQLite gives a null pointer for an empty BLOB too; isNull() tells it from NULL.
QByteArray Statement::bytes(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return data ? QByteArray(data, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

QByteArrayView Statement::utf8(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

qint64 Statement::integer(int column) const
{
    // NULL reads as 0.
    return sqlite3_column_int64(m_stmt, column);
}

void Statement::fail(const char *action) const
{
    throwSqliteError(sqlite3_extended_errcode(m_db), std::string("database ") + action + " failed: " + sqlite3_errmsg(m_db));
}

void throwSqliteError(int extendedCode, const std::string &message)
{
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5, SQLITE_BUSY.
    const int primary = extendedCode & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw DbError(BusyMessage);
    // The money columns' CHECK (named exact_<column>): a result that left the 64-bit range became a
    // floating-point value.
    if (extendedCode == SQLITE_CONSTRAINT_CHECK && message.find("constraint failed: exact_") != std::string::npos)
        throw ValidationError(QStringLiteral("amount"), Money::outOfRangeMessage());
    throw DbError(message);
}

} // namespace orvalo
