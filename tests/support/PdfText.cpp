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
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Qt's PDF writer names a glyph that a CJK font shares between a radical and an ideograph by
    // the radical's code point, so the extracted text holds radicals where the page shows
    // ideographs: compatibility normalisation maps the Kangxi radicals back; the one supplement
    // radical among our texts (页) is mapped by hand.
    text = text.normalized(QString::NormalizationForm_KC);
    text.replace(QChar(0x2EDA), QChar(0x9875));
    QStringList pages = text.split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace orvalo::test
