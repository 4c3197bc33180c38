#include "tests/support/TestFolder.h"

#include "BuildSettings.h"

#include <QDir>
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

void TestFolder::addBook(const QString &name)
{
    db().run(QStringLiteral("INSERT INTO SBook (BName, BPass, BDate, Remark) VALUES (?, '', ?, '')"), name,
             m_values.TodayText);
}

} // namespace orvalo::test
