// Prints the sheet "Sheet1" (or the sheet named) of a workbook as the import reads it, one line a row: the row's number
// and its cells, tab-separated (tabs, line breaks and backslashes escaped). A refusal is printed
// as "REFUSED<TAB>message" with exit status 2. For the corpus comparison (tools/workbook-corpus.sh).
#include "import/logic/WorkbookReader.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace orvalo;

namespace {

QString escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

void line(int number, const QStringList &cells)
{
    QStringList out{QString::number(number)};
    for (const QString &c : cells)
        out << escaped(c);
    // Written by its length: a cell may hold U+0000.
    const QByteArray bytes = (out.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fputs("usage: workbook_dump FILE [SHEET]\n", stderr);
        return 1;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        WorkbookSheet sheet;
        if (argc == 2) {
            sheet = WorkbookReader::readSheet1(path);
        } else {
            QFile file(path);
            const bool modern = file.open(QIODevice::ReadOnly) && file.read(2) == "PK";
            const QString name = QString::fromUtf8(argv[2]);
            sheet = WorkbookReader::guarded([&] { return modern ? readXlsxSheet(path, name) : readXlsSheet(path, name); });
        }
        // The heading row is the one before the first row kept.
        line(sheet.rows.isEmpty() ? -1 : sheet.rows.first().number - 1, sheet.headings);
        for (const SheetRow &row : sheet.rows) {
            QStringList cells = row.cells;
            for (int c : row.uncomputed) {
                if (cells.size() <= c)
                    cells.resize(c + 1);
                cells[c] = QStringLiteral("<uncomputed>");
            }
            line(row.number, cells);
        }
    } catch (const WorkbookError &e) {
        std::fputs(("REFUSED\t" + e.message + "\n").toUtf8().constData(), stdout);
        return 2;
    }
    return 0;
}
