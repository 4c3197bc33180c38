/*
 * Reads the first worksheet of an .xlsx file into an XlsxSheet, so that tests can compare cells as
 * a spreadsheet would show them. read() unpacks the shared strings and styles first, then walks
 * the sheet's XML once, storing values under references such as "B3". Numbers are kept both raw
 * and as text formatted through the cell's style. row() and kinds() then summarise one row, as
 * shown values or as one letter per cell.
 */
#include "tests/support/XlsxReader.h"
#include "core/platform/Platform.h"

#include <QDate>
#include <QLocale>
#include <QXmlStreamReader>
#include <cmath>
#include <zip.h>

namespace orvalo::test {

namespace {

QByteArray entry(zip_t *archive, const char *name)
{
    zip_file_t *file = zip_fopen(archive, name, 0);
    // A missing part gives empty bytes, from which the XML loops collect nothing, so a workbook
    // without shared strings can still be read.
    if (!file)
        return {};
    QByteArray data;
    char buffer[65536];
    zip_int64_t n;
    // Stops at the end of the entry or at a read error, keeping what has arrived so far.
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
            // An item with formatted runs has several text elements; they are joined into one
            // string.
            current += r.readElementText();
        } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
            // Empty items are added too, because cells refer to strings by their position in this
            // list.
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
    // Skips the column letters: "AB12" gives 12, and a reference without digits gives 0.
    return ref.mid(i).toInt();
}

// The built-in number formats that a writer may refer to by number alone.
QString builtInFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 14: return QStringLiteral("mm-dd-yy");
    // An id without an entry here falls back to General, which shown() prints as a plain number.
    default: return QStringLiteral("General");
    }
}

// A number as a spreadsheet shows it through the formats the exports use.
QString shown(double v, const QString &format)
{
    // A format of sections (positive;negative;zero): a zero shows the third one as it stands.
    const QStringList sections = format.split(QLatin1Char(';'));
    if (sections.size() == 3 && v == 0)
        return sections.at(2);
    // Negative values use the first section as well and keep their sign: -5 through
    // "#,##0.00;-#,##0.00;0" shows "-5.00".
    if (sections.size() == 3)
        return shown(v, sections.at(0));
    QLocale c = QLocale::c();
    c.setNumberOptions({}); // the C locale leaves out the thousands separators unless told
    // llround() rounds halves away from zero, so 2.5 shows as 3.
    if (format == QLatin1String("0"))
        return QString::number(std::llround(v));
    if (format == QLatin1String("0.00"))
        return QString::number(v, 'f', 2);
    if (format == QLatin1String("#,##0.00"))
        return c.toString(v, 'f', 2);
    if (format == QLatin1String("0.00%"))
        return QString::number(v * 100, 'f', 2) + QLatin1Char('%');
    // Serial dates count days from 1899-12-30: 45332 shows as 2024-02-10.
    if (format == QLatin1String("yyyy-mm-dd"))
        return QDate(1899, 12, 30).addDays(std::llround(v)).toString(Qt::ISODate);
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3.
    return QString::number(v, 'g', 15);
}

void readStyles(const QByteArray &xml, XlsxSheet &sheet)
{
    QHash<int, QString> numberFormats;
    QList<XlsxSheet::Font> fonts;
    QList<bool> borders;
    QXmlStreamReader r(xml);
    // The same element names occur in several parts of the style sheet. The section says which
    // part is being read, so that an xf under cellStyleXfs is not counted as a cell's style.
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
            else if (name == QLatin1String("numFmt"))
                numberFormats.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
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
                // The ids are positions in the lists gathered so far, which works because fonts
                // and borders come before cellXfs in a style sheet. An unknown id gives a default
                // font or no border.
                s.font = fonts.value(a.value(QLatin1String("fontId")).toInt());
                s.thinBorderAllSides = borders.value(a.value(QLatin1String("borderId")).toInt());
                const int format = a.value(QLatin1String("numFmtId")).toInt();
                // A format defined in the workbook takes precedence over the built-in one with the
                // same number.
                s.numberFormat = numberFormats.value(format, builtInFormat(format));
                sheet.styles << s;
            } else if (section == CellXfs && name == QLatin1String("alignment") && !sheet.styles.isEmpty()) {
                // The alignment element sits inside its xf, whose style has just been added, so
                // the last style is the one it describes. Both directions must be centred.
                sheet.styles.last().centred = a.value(QLatin1String("horizontal")) == QLatin1String("center")
                    && a.value(QLatin1String("vertical")) == QLatin1String("center");
            }
        } else if (r.isEndElement()) {
            // Added at the closing tag, when the child elements have been read; the order of
            // adding gives the index that fontId and borderId refer to.
            if (section == Fonts && name == QLatin1String("font"))
                fonts << font;
            else if (section == Borders && name == QLatin1String("border"))
                borders << (thinSides == 4);
        }
    }
}

} // namespace

// "A" for 0, "AA" for 26.
QString columnName(int c)
{
    QString name;
    // Letters have no zero digit, so one is subtracted before each division. For 27, c starts at
    // 28: 27 % 26 gives "B", then c becomes 1 and gives "A", making "AB".
    for (++c; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}

QStringList XlsxSheet::row(int row, int columns) const
{
    QStringList values;
    // Columns count from A and rows from 1. A cell that is absent gives an empty string, so the
    // list has as many items as columns asked for.
    for (int c = 0; c < columns; ++c)
        values << cells.value(columnName(c) + QString::number(row));
    return values;
}

QString XlsxSheet::kinds(int row, int columns) const
{
    // The letter tells how a number is formatted, so a test can check a whole row at once: a date,
    // an amount, a blank and a text give "da-t". Numbers in other formats give "n".
    static const QHash<QString, QChar> letters = {{"0", 'c'}, {"#,##0.00", 'a'}, {"#,##0.00;-#,##0.00;0", 'a'}, {"0.00", 'r'}, {"0.00%", 'p'},
                                                  {"yyyy-mm-dd", 'd'}};
    QString result;
    for (int c = 0; c < columns; ++c) {
        const QString ref = columnName(c) + QString::number(row);
        // A blank cell that has a style but no value has no type recorded and so counts as empty.
        if (!types.contains(ref))
            result += QLatin1Char('-');
        else if (isNumber(ref))
            result += letters.value(style(ref).numberFormat, QLatin1Char('n'));
        else
            result += QLatin1Char('t');
    }
    return result;
}

XlsxSheet XlsxSheet::read(const QString &path)
{
    XlsxSheet sheet;
    int error = 0;
    zip_t *archive = zip_open(platform::libraryPath(path).constData(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty sheet and no error, so a test sees missing
    // cells.
    if (!archive)
        return sheet;
    // Strings and styles must be ready before the sheet is walked, because cells are resolved as
    // soon as they are met.
    const QStringList strings = sharedStrings(entry(archive, "xl/sharedStrings.xml"));
    readStyles(entry(archive, "xl/styles.xml"), sheet);
    QXmlStreamReader r(entry(archive, "xl/worksheets/sheet1.xml"));
    zip_close(archive);
    // Set at each cell element and kept for the value or text elements inside it.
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
            if (!type.isEmpty())
                sheet.types.insert(ref, type);
            // Stored before the value is reached, because formatting the number looks up the
            // cell's style. A cell without the attribute uses style 0.
            sheet.cellStyles.insert(ref, a.value(QLatin1String("s")).toInt());
            // Blank cells count as well, so a row that has only styling can be the last one.
            sheet.lastRow = qMax(sheet.lastRow, rowOf(ref));
        } else if (name == QLatin1String("v")) {
            const QString v = r.readElementText();
            if (type.isEmpty() || type == QLatin1String("n")) {
                sheet.types.insert(ref, QStringLiteral("n")); // a blank cell has neither type nor value
                sheet.numbers.insert(ref, v.toDouble());
                sheet.cells.insert(ref, shown(v.toDouble(), sheet.style(ref).numberFormat));
            } else {
                // Type "s" holds an index into the shared strings; values of other types are kept
                // as written.
                sheet.cells.insert(ref, type == QLatin1String("s") ? strings.value(v.toInt()) : v);
            }
        } else if (name == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            sheet.cells.insert(ref, r.readElementText());
        } else if (name == QLatin1String("mergeCell")) {
            sheet.merges << a.value(QLatin1String("ref")).toString();
        } else if (name == QLatin1String("col")) {
            // One element can describe a run of columns: min 2 and max 4 set the widths of B, C
            // and D. These keys count from 1, unlike the argument of columnName().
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
