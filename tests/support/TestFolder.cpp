/*
 * Gives tests a temporary program folder and, when asked, a database created in it with the
 * build's password. The data services open lazily: dm() creates them on its first call, and db()
 * and addBook() go through it, so they share one connection. Separate functions flatten tables to
 * text and build an empty version 1 database.
 */
#include "tests/support/TestFolder.h"

#include "BuildSettings.h"

#include "core/Schema.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace orvalo::test {

QString dbPassword()
{
    return QString::fromUtf8(build::DatabasePassword);
}

TestFolder::TestFolder(bool withDatabase)
{
    m_values.TodayText = QStringLiteral("2024-02-10");
    if (withDatabase) {
        QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
        Database db;
        db.create(folder().databasePath(), dbPassword());
    }
}

QString TestFolder::path(const QString &relative) const
{
    return relative.isEmpty() ? m_dir.path() : QDir(m_dir.path()).filePath(relative);
}

TfrmDM &TestFolder::dm()
{
    if (!m_dm) {
        m_dm = std::make_unique<TfrmDM>(m_values);
        m_dm->openDatabase(folder().databasePath());
    }
    return *m_dm;
}

QString tableSnapshot(Database &db, const QStringList &tables)
{
    QStringList parts;
    for (const QString &table : tables) {
        // The rowid order keeps the text stable between two calls, since SQLite promises no order
        // without it.
        Statement st = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        while (st.next())
            for (int c = 0; c < st.columnCount(); ++c)
                parts << st.text(c);
        // The bar ends a table even when it has no rows: one row (1, a) and then an empty table
        // give "1,a,|,|".
        parts << QStringLiteral("|");
    }
    return parts.join(QLatin1Char(','));
}

void TestFolder::addBook(const QString &name)
{
    db().run(QStringLiteral("INSERT INTO SBook (BName, BPass, BDate, Remark) VALUES (?, '', ?, '')"), name,
             m_values.TodayText);
}

} // namespace orvalo::test

namespace orvalo::test {

void createVersion1Database(const QString &path)
{
    createPrivateFile(path);
    Database db;
    db.open(path, dbPassword());
    // Removed from the table SQL below, so that the old tables also accept values that are not
    // stored as integers.
    static const QRegularExpression check(QStringLiteral(" CONSTRAINT exact_\\w+ CHECK \\(typeof\\(\\w+\\) = 'integer'\\)"));
    for (const Schema::Table &table : Schema::shapeAt(1))
        db.exec(Schema::createTableSql(table, QLatin1String(table.name)).remove(check));
    for (const char *kind : {"现金", "银行卡", "电子账户", "信用卡", "其它"})
        db.run(QStringLiteral("INSERT INTO SAType (theName) VALUES (?)"), QString::fromUtf8(kind));
    db.exec(QStringLiteral("PRAGMA user_version = 1"));
}

} // namespace orvalo::test
