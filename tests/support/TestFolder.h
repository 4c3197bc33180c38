#pragma once

#include "core/ProgramFolder.h"
#include "core/RunTimeValues.h"
#include "core/TfrmDM.h"

#include <QTemporaryDir>
#include <memory>

namespace orvalo::test {

// A temporary program folder with a fresh database, and the data services open on it.
class TestFolder
{
public:
    explicit TestFolder(bool withDatabase = true);

    ProgramFolder folder() const { return ProgramFolder(m_dir.path()); }
    QString path(const QString &relative = QString()) const;
    RunTimeValues &values() { return m_values; }
    TfrmDM &dm();
    Database &db() { return dm().db(); }

    // Inserts a book row directly, as fixtures need it.
    void addBook(const QString &name);

private:
    QTemporaryDir m_dir;
    RunTimeValues m_values;
    std::unique_ptr<TfrmDM> m_dm;
};

QString dbPassword();

// Every row of the tables as one text, to compare a book before and after an operation that must
// leave it as it was.
QString tableSnapshot(Database &db, const QStringList &tables);

// Every table of the book (rows in ID order, or sorted where a table has no ID), the AUTOINCREMENT
// counters and the triggers, as one text: two books that must be equal compare equal by it.
QString wholeBook(Database &db);

// A database as the first release made it (every table it had, money columns without their CHECK,
// user_version 1), empty; the caller fills it.
void createVersion1Database(const QString &path);

} // namespace orvalo::test
