#include "tests/support/XlsxReader.h"

#include <QXmlStreamReader>
#include <zip.h>

namespace orvalo::test {

namespace {

QByteArray entry(zip_t *archive, const char *name)
{
    zip_file_t *file = zip_fopen(archive, name, 0);
    if (!file)
        return {};
    QByteArray data;
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
        data.append(buffer, int(n));
    zip_fclose(file);
    return data;
}

QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    QString current;
    bool inItem = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (r.isStartElement() && r.name() == QLatin1String("t") && inItem) {
            current += r.readElementText();
        } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
            strings << current;
            inItem = false;
        }
    }
    return strings;
}

int rowOf(const QString &ref)
{
    int i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    return ref.mid(i).toInt();
}

void readStyles(const QByteArray &xml, XlsxSheet &sheet)
{
    QList<XlsxSheet::Font> fonts;
    QList<bool> borders;
    QXmlStreamReader r(xml);
    enum { None, Fonts, Borders, CellXfs } section = None;
    XlsxSheet::Font font;
    int thinSides = 0;
    while (!r.atEnd()) {
        r.readNext();
        const auto name = r.name();
        if (r.isStartElement()) {
            const auto a = r.attributes();
            if (name == QLatin1String("fonts"))
                section = Fonts;
            else if (name == QLatin1String("borders"))
                section = Borders;
            else if (name == QLatin1String("cellXfs"))
                section = CellXfs;
            else if (name == QLatin1String("cellStyleXfs") || name == QLatin1String("cellStyles"))
                section = None;
            else if (section == Fonts && name == QLatin1String("font"))
                font = {};
            else if (section == Fonts && name == QLatin1String("b"))
                font.bold = true;
            else if (section == Fonts && name == QLatin1String("sz"))
                font.size = a.value(QLatin1String("val")).toDouble();
            else if (section == Fonts && name == QLatin1String("name"))
                font.name = a.value(QLatin1String("val")).toString();
            else if (section == Borders && name == QLatin1String("border"))
                thinSides = 0;
            else if (section == Borders
                     && (name == QLatin1String("left") || name == QLatin1String("right")
                         || name == QLatin1String("top") || name == QLatin1String("bottom"))
                     && a.value(QLatin1String("style")) == QLatin1String("thin"))
                ++thinSides;
            else if (section == CellXfs && name == QLatin1String("xf")) {
                XlsxSheet::Style s;
                s.font = fonts.value(a.value(QLatin1String("fontId")).toInt());
                s.thinBorderAllSides = borders.value(a.value(QLatin1String("borderId")).toInt());
                sheet.styles << s;
            } else if (section == CellXfs && name == QLatin1String("alignment") && !sheet.styles.isEmpty()) {
                sheet.styles.last().centred = a.value(QLatin1String("horizontal")) == QLatin1String("center")
                    && a.value(QLatin1String("vertical")) == QLatin1String("center");
            }
        } else if (r.isEndElement()) {
            if (section == Fonts && name == QLatin1String("font"))
                fonts << font;
            else if (section == Borders && name == QLatin1String("border"))
                borders << (thinSides == 4);
        }
    }
}

} // namespace

QStringList XlsxSheet::row(int row, int columns) const
{
    QStringList values;
    for (int c = 0; c < columns; ++c)
        values << cells.value(QString(QChar('A' + c)) + QString::number(row));
    return values;
}

XlsxSheet XlsxSheet::read(const QString &path)
{
    XlsxSheet sheet;
    int error = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!archive)
        return sheet;
    const QStringList strings = sharedStrings(entry(archive, "xl/sharedStrings.xml"));
    readStyles(entry(archive, "xl/styles.xml"), sheet);
    QXmlStreamReader r(entry(archive, "xl/worksheets/sheet1.xml"));
    zip_close(archive);
    QString ref, type;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        const auto name = r.name();
        if (name == QLatin1String("c")) {
            ref = a.value(QLatin1String("r")).toString();
            type = a.value(QLatin1String("t")).toString();
            sheet.cellStyles.insert(ref, a.value(QLatin1String("s")).toInt());
            sheet.lastRow = qMax(sheet.lastRow, rowOf(ref));
        } else if (name == QLatin1String("v")) {
            const QString v = r.readElementText();
            sheet.cells.insert(ref, type == QLatin1String("s") ? strings.value(v.toInt()) : v);
        } else if (name == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            sheet.cells.insert(ref, r.readElementText());
        } else if (name == QLatin1String("mergeCell")) {
            sheet.merges << a.value(QLatin1String("ref")).toString();
        } else if (name == QLatin1String("col")) {
            for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                sheet.widths.insert(c, a.value(QLatin1String("width")).toDouble());
        } else if (name == QLatin1String("pageMargins")) {
            for (const char *side : {"left", "right", "top", "bottom"})
                sheet.margins.insert(QLatin1String(side), a.value(QLatin1String(side)).toDouble());
        } else if (name == QLatin1String("pageSetup")) {
            sheet.orientation = a.value(QLatin1String("orientation")).toString();
        } else if (name == QLatin1String("oddFooter")) {
            sheet.footer = r.readElementText();
        }
    }
    return sheet;
}

} // namespace orvalo::test
