#pragma once

#include "BuildSettings.h"
#include "cli/CliError.h"
#include "core/ProgramFolder.h"
#include "core/RunTimeValues.h"
#include "core/TfrmDM.h"
#include "reports/logic/WorkbookWriter.h"

#include <QDateTime>
#include <QTextStream>

namespace orvalo::cli {

class CommandLine;

// What every command works with: the program folder, the output streams, the run-time values (today
// among them, fixed when the tool starts) and the database of the opened book.
class Session
{
public:
    Session(const ProgramFolder &folder, QTextStream &out, QTextStream &err, const QDateTime &now);

    const ProgramFolder &folder() const { return m_folder; }
    QTextStream &out() { return m_out; }
    QTextStream &err() { return m_err; } // notes beside a result, which stdout alone carries
    RunTimeValues &values() { return m_values; }
    TfrmDM &dm() { return m_dm; }
    QDate today() const { return m_values.today(); }
    const QString &todayText() const { return m_values.TodayText; }
    QDateTime now() const { return m_now; }

    void openDatabase();
    // Opens a book as the open-book dialog does, checking its password.
    void openBook(const QString &name);
    // Opens the database and the book named by --book (required).
    void openBookOption(const CommandLine &cl);

    // One escaped tab-separated row.
    void printRow(const QStringList &fields);

    // A list or a sheet laid out cell by cell, written to out; prints the file's name.
    template <typename Workbook>
    void writeWorkbook(const Workbook &workbook, const QString &out)
    {
        try {
            WorkbookWriter::write(workbook, out, QString::fromUtf8(build::WebSite));
        } catch (const ExportError &e) {
            throw CommandError{e.message + QLatin1Char('\n') + e.reason};
        }
        m_out << out << "\n";
    }

    static QString password();

private:
    ProgramFolder m_folder;
    QTextStream &m_out;
    QTextStream &m_err;
    QDateTime m_now;
    RunTimeValues m_values;
    TfrmDM m_dm{m_values};
};

} // namespace orvalo::cli
