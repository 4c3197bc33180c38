#pragma once

#include "core/Money.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace orvalo {

class Database;

// A prepared statement; values only ever reach SQL as bound parameters.
class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql);
    // A statement kept by its database for reuse: given back to it, reset, when this is destroyed.
    Statement(sqlite3 *db, sqlite3_stmt *stmt, Database *keeper, QString sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement &bind(int index, Money value) { return bind(index, value.units()); }
    // Bytes bind as a BLOB; a null QByteArray binds NULL.
    Statement &bind(int index, const QByteArray &value);
    Statement &bindNull(int index);
    // Binds the texts to the parameters from the first one on, in order.
    Statement &bindTexts(const QStringList &values, int first = 1)
    {
        for (const QString &value : values)
            bind(first++, value);
        return *this;
    }

    template <typename... Args>
    Statement &bindAll(const Args &...args)
    {
        int index = 1;
        (bind(index++, args), ...);
        return *this;
    }

    // Steps once; true when a row is available.
    bool next();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    // What the column of the current row holds.
    enum class Held { Null, Integer, Real, Text, Blob };
    Held held(int column) const;
    QString text(int column) const;
    // The text as the database holds it (UTF-8), valid until the next step: for reading many rows fast.
    QByteArrayView utf8(int column) const;
    qint64 integer(int column) const;
    QByteArray bytes(int column) const;
    Money money(int column) const { return Money::fromUnits(integer(column)); }

private:
    friend class Database;
    [[noreturn]] void fail(const char *action) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    Database *m_keeper = nullptr;
    QString m_sql;
};

} // namespace orvalo
