// Prints the sheet "Sheet1" of a workbook as the import reads it, one line a row: the row's number
// and its cells, tab-separated (tabs, line breaks and backslashes escaped). A refusal is printed
// as "REFUSED<TAB>message" with exit status 2. For the corpus comparison (tools/workbook-corpus.sh).
#include "import/logic/WorkbookReader.h"

#include <QCoreApplication>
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
    std::fputs((out.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: workbook_dump FILE\n", stderr);
        return 1;
    }
    try {
        const WorkbookSheet sheet = WorkbookReader::readSheet1(QString::fromLocal8Bit(argv[1]));
        line(0, sheet.headings);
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
