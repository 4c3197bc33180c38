/*
 * Runs pdftotext with its output on stdout and cuts the text into pages; a slow or failed run is
 * recorded as a test failure.
 */
#include "tests/support/PdfText.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace orvalo::test {

QStringList pdfPages(const QString &path)
{
    QProcess process;
    process.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    EXPECT_TRUE(process.waitForFinished(60000)) << "pdftotext did not finish (is poppler-utils installed?)";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // A form feed ends each page, so "one\ftwo\f" splits into "one", "two" and an empty rest,
    // which is dropped.
    QStringList pages = text.split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace orvalo::test
