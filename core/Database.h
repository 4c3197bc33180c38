#pragma once

#include "core/Statement.h"

#include <QObject>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

namespace orvalo {

// The one connection to an encrypted book database.
class Database : public QObject
{
    Q_OBJECT
public:
    Database() = default;
    ~Database() override;

    // Opens an existing file and checks the key; throws DbError when it does not open.
    void open(const QString &path, const QString &key);
    // Creates a new file (fails if one exists) with every table.
    void create(const QString &path, const QString &key);
    // Opens another connection to the file another one has open, with its key: for reading beside it.
    void openBeside(const Database &other);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // Inside a transaction (or savepoint) of this connection.
    bool inTransaction() const;
    QString path() const { return m_path; }

    Statement prepare(const QString &sql);
    // The same, compiled once and kept for the next call: for statements run for every row or op.
    Statement kept(const QString &sql) { return reused(sql); }
    void exec(const QString &sql);

    template <typename... Args>
    void run(const QString &sql, const Args &...args)
    {
        reused(sql).bindAll(args...).run();
    }

    // First column of the first row, or an empty text when there is no row or it is NULL.
    template <typename... Args>
    QString scalarText(const QString &sql, const Args &...args)
    {
        Statement st = reused(sql);
        st.bindAll(args...);
        return st.next() && !st.isNull(0) ? st.text(0) : QString();
    }

    template <typename... Args>
    std::optional<qint64> scalarInt(const QString &sql, const Args &...args)
    {
        Statement st = reused(sql);
        st.bindAll(args...);
        if (st.next() && !st.isNull(0))
            return st.integer(0);
        return std::nullopt;
    }

    qint64 lastInsertId() const;
    // Rows changed by the last statement.
    int changes() const;
    int userVersion();

    // Tables written in the current transaction; announced once after the outermost commit.
    void touch(const QString &table);
    // Announces tables that another connection to this file committed, as if written here.
    void announce(const QStringList &tables) { Q_EMIT committed(tables); }

Q_SIGNALS:
    void committed(const QStringList &tables);

private:
    friend class Transaction;
    friend class Statement;
    // The connection's settings, the same for a new file and an opened one.
    void configure();
    // A statement of this text kept from an earlier call, or a new one; run(), scalarText() and
    // scalarInt() use these, so bulk work does not compile the same statement again per row.
    Statement reused(const QString &sql);
    void giveBack(const QString &sql, sqlite3_stmt *stmt);
    QHash<QString, sqlite3_stmt *> m_kept;
    void begin();
    void commit();
    void rollback();

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_key;
    int m_depth = 0;
    QSet<QString> m_touched;
};

// Creates an empty file with mode 0600; throws DbError when it exists or cannot be made.
void createPrivateFile(const QString &path);

// One user operation: commits when asked, rolls back when left without a commit.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace orvalo
