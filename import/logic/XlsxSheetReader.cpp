#include "import/logic/CellText.h"
#include "import/logic/NumberFormat.h"
#include "import/logic/ZipDirectory.h"
#include "core/platform/Platform.h"
#include "import/logic/SheetCollector.h"
#include "import/logic/WorkbookReader.h"

#include <QDir>
#include <QDate>
#include <QHash>
#include <QTime>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <memory>
#include <optional>
#include <zip.h>

namespace orvalo {

namespace {

[[noreturn]] void damaged()
{
    throw WorkbookError(WorkbookReader::damagedMessage());
}

struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

// One XML part of the package, read as a stream: never more than its limit of uncompressed bytes,
// whatever the zip directory claims, and no document type (so no entity is ever expanded).
class PartStream
{
public:
    PartStream(zip_t *archive, const QString &name, qint64 limit) : m_limit(limit)
    {
        const QByteArray utf8 = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(archive, utf8.constData(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            m_declared = qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(INT64_MAX)));
        m_file = zip_fopen(archive, utf8.constData(), 0);
    }
    ~PartStream()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    PartStream(const PartStream &) = delete;
    PartStream &operator=(const PartStream &) = delete;

    bool exists() const { return m_file != nullptr; }

    // The next token; false at the end of the document.
    bool next()
    {
        for (;;) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD)
                damaged();
            if (token == QXmlStreamReader::EndDocument) {
                // What follows the document is read too, so that a part is checked against the
                // size its entry declares.
                while (feed())
                    m_sinceToken = 0;
                return false;
            }
            if (token != QXmlStreamReader::Invalid) {
                m_sinceToken = 0;
                return true;
            }
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !feed())
                damaged();
        }
    }

    QXmlStreamReader &xml() { return m_xml; }
    bool isStart(QLatin1StringView name) const { return m_xml.isStartElement() && m_xml.name() == name; }
    bool isEnd(QLatin1StringView name) const { return m_xml.isEndElement() && m_xml.name() == name; }
    QString attribute(QLatin1StringView name) const
    {
        // Names are matched without their namespace prefix: writers differ in prefixes.
        for (const QXmlStreamAttribute &a : m_xml.attributes())
            if (a.name() == name)
                return a.value().toString();
        return {};
    }

private:
    bool feed()
    {
        if (!m_file)
            return false;
        char buffer[1 << 16];
        const zip_int64_t n = zip_fread(m_file, buffer, sizeof buffer);
        if (n < 0)
            damaged();
        // A part whose data ends before or after the size its entry declares is no part.
        if (n == 0) {
            if (m_declared >= 0 && m_read != m_declared)
                damaged();
            return false;
        }
        m_read += n;
        m_sinceToken += n;
        // The stream reader holds a token whole until it ends: one text or tag of megabytes (no
        // cell holds more than 32767 characters) would be held whole, so it is refused.
        if (m_read > m_limit || m_sinceToken > MaxTokenBytes)
            throw WorkbookError(WorkbookReader::tooLargeMessage());
        m_xml.addData(QByteArray(buffer, int(n)));
        return true;
    }

    zip_file_t *m_file = nullptr;
    QXmlStreamReader m_xml;
    static constexpr qint64 MaxTokenBytes = 4LL << 20;
    qint64 m_limit;
    qint64 m_declared = -1;
    qint64 m_read = 0;
    qint64 m_sinceToken = 0;
};

// A relationship target as a part name: relative to the folder of the part that names it.
QString resolve(const QString &folder, const QString &target)
{
    const QString joined = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
    return QDir::cleanPath(joined);
}

QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relationshipsOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship
{
    QString type, target;
};

QHash<QString, Relationship> relationships(zip_t *archive, const QString &relsPart, const QString &folder)
{
    QHash<QString, Relationship> result;
    PartStream s(archive, relsPart, WorkbookLimits::PartBytes);
    if (!s.exists())
        return result;
    while (s.next()) {
        if (s.isStart(QLatin1StringView("Relationship"))) {
            if (result.size() > 100000)
                damaged();
            result.insert(s.attribute(QLatin1StringView("Id")),
                          {s.attribute(QLatin1StringView("Type")),
                           resolve(folder, s.attribute(QLatin1StringView("Target")))});
        }
    }
    return result;
}

QString targetOfType(const QHash<QString, Relationship> &rels, QLatin1StringView typeEnd)
{
    for (const Relationship &r : rels)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return {};
}

// A text as the format escapes it: "_x000D_" is a carriage return, "_x005F_" an underscore that
// stands before what would read as an escape.
QString unescaped(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).sliced(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    out += QStringView(text).sliced(from);
    return out;
}

// The text of <t> elements inside the current element, phonetic runs left out.
QString itemText(PartStream &s, QLatin1StringView end)
{
    QString text;
    int phonetic = 0;
    bool inText = false;
    while (s.next()) {
        QXmlStreamReader &x = s.xml();
        if (s.isEnd(end))
            return unescaped(text);
        if (s.isStart(QLatin1StringView("rPh")))
            ++phonetic;
        else if (s.isEnd(QLatin1StringView("rPh")))
            --phonetic;
        else if (s.isStart(QLatin1StringView("t")))
            inText = true;
        else if (s.isEnd(QLatin1StringView("t")))
            inText = false;
        else if (x.isCharacters() && inText && phonetic == 0) {
            text += x.text();
            if (text.size() > WorkbookLimits::TextLength)
                throw WorkbookError(WorkbookReader::tooLargeMessage());
        }
    }
    damaged();
}

QStringList sharedStrings(zip_t *archive, const QString &part)
{
    QStringList strings;
    if (part.isEmpty())
        return strings;
    PartStream s(archive, part, WorkbookLimits::StringsBytes);
    if (!s.exists())
        return strings;
    // The declared count is never trusted for a reservation: what is kept is counted as it is read,
    // so an empty "<si/>" repeated millions of times is refused before it is held.
    qint64 kept = 0;
    while (s.next()) {
        if (s.isStart(QLatin1StringView("si"))) {
            strings << itemText(s, QLatin1StringView("si"));
            kept += sizeof(QString) + 32 + 2 * strings.last().size();
            if (kept > WorkbookLimits::StringsMemory)
                throw WorkbookError(WorkbookReader::tooLargeMessage());
        }
    }
    return strings;
}

// For each cell style: what its number format shows.
QList<NumberFormat> cellFormats(zip_t *archive, const QString &part)
{
    QList<NumberFormat> formats;
    if (part.isEmpty())
        return formats;
    PartStream s(archive, part, WorkbookLimits::PartBytes);
    QHash<int, QString> codes;
    bool inCellXfs = false;
    while (s.next()) {
        if (s.isStart(QLatin1StringView("numFmt"))) {
            codes.insert(s.attribute(QLatin1StringView("numFmtId")).toInt(),
                         s.attribute(QLatin1StringView("formatCode")));
        } else if (s.isStart(QLatin1StringView("cellXfs"))) {
            inCellXfs = true;
        } else if (s.isEnd(QLatin1StringView("cellXfs"))) {
            inCellXfs = false;
        } else if (inCellXfs && s.isStart(QLatin1StringView("xf"))) {
            const int id = s.attribute(QLatin1StringView("numFmtId")).toInt();
            formats << NumberFormat::of(id, codes.value(id));
        }
    }
    return formats;
}

struct CellRef
{
    int row = 0;
    int column = -1;
};

// "B12" -> row 12, column 1; nothing read for a malformed reference.
std::optional<CellRef> parseRef(const QString &ref)
{
    CellRef r;
    qsizetype i = 0;
    int column = 0;
    while (i < ref.size() && ref[i] >= QLatin1Char('A') && ref[i] <= QLatin1Char('Z')) {
        column = column * 26 + (ref[i].unicode() - 'A' + 1);
        if (column > WorkbookLimits::Columns)
            return std::nullopt;
        ++i;
    }
    bool ok = false;
    r.row = ref.mid(i).toInt(&ok);
    if (i == 0 || !ok)
        return std::nullopt;
    r.column = column - 1;
    return r;
}

struct WorkbookPart
{
    QString sheetPart;
    bool from1904 = false;
    QString strings, styles;
};

WorkbookPart findSheet(zip_t *archive, const QString &sheetName)
{
    QString workbook = targetOfType(relationships(archive, QStringLiteral("_rels/.rels"), QString()),
                                    QLatin1StringView("/officeDocument"));
    if (workbook.isEmpty())
        workbook = QStringLiteral("xl/workbook.xml");
    const auto rels = relationships(archive, relationshipsOf(workbook), folderOf(workbook));
    WorkbookPart found;
    found.strings = targetOfType(rels, QLatin1StringView("/sharedStrings"));
    found.styles = targetOfType(rels, QLatin1StringView("/styles"));
    PartStream s(archive, workbook, WorkbookLimits::PartBytes);
    if (!s.exists())
        damaged();
    QString sheetId;
    // Later versions repeat workbookPr in their own namespace inside extLst (x15:workbookPr): only
    // the workbook's own, the first outside extensions, says which date system the sheet counts in.
    int inExtensions = 0;
    bool propertiesRead = false;
    while (s.next()) {
        if (s.isStart(QLatin1StringView("extLst"))) {
            ++inExtensions;
        } else if (s.isEnd(QLatin1StringView("extLst"))) {
            --inExtensions;
        } else if (s.isStart(QLatin1StringView("workbookPr")) && inExtensions == 0 && !propertiesRead) {
            propertiesRead = true;
            const QString v = s.attribute(QLatin1StringView("date1904"));
            found.from1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (s.isStart(QLatin1StringView("sheet")) && sheetId.isEmpty()
                   && (sheetName.isEmpty()
                       || s.attribute(QLatin1StringView("name")).compare(sheetName, Qt::CaseInsensitive) == 0)) {
            sheetId = s.attribute(QLatin1StringView("id"));
        }
    }
    if (sheetId.isEmpty() || !rels.contains(sheetId))
        throw WorkbookError(QStringLiteral("EXCEL文件中没有工作表 %1！").arg(sheetName));
    found.sheetPart = rels.value(sheetId).target;
    return found;
}

struct Cell
{
    CellRef at;
    QString type, value;
    int style = 0;
    bool hasInline = false;
    bool hasFormula = false, hasValue = false;

    // A formula is read by the result the sheet stored with it: none, or an empty one where the
    // result is no text (openpyxl writes "<v></v>"), is no value.
    bool uncomputed() const
    {
        if (!hasFormula || hasInline)
            return false;
        return !hasValue || (value.isEmpty() && type != QLatin1String("str"));
    }
};

// A date cell ("t=d") holds the ISO 8601 text of its moment: a day, a day and time, or a time of
// day. It shows as the day (the time of day dropped, as for every date cell), a time of day as
// its fraction of a day; any other text is kept whole, so the import names it.
QString isoDate(const QString &value)
{
    static const QRegularExpression moment(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:\\d{2})?)?$"));
    static const QRegularExpression timeOfDay(QStringLiteral("^T?(\\d{2}):(\\d{2})(?::(\\d{2})(\\.\\d+)?)?$"));
    const QString v = value.trimmed();
    if (const auto m = moment.match(v); m.hasMatch()) {
        const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const bool timeOk = !m.hasCaptured(4)
                            || QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()).isValid();
        return day.isValid() && timeOk ? day.toString(QStringLiteral("yyyy-MM-dd")) : value;
    }
    if (const auto m = timeOfDay.match(v); m.hasMatch()) {
        const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (t.isValid())
            return CellText::number((t.msecsSinceStartOfDay() + m.captured(4).toDouble() * 1000) / 86400000.0);
    }
    return value;
}

QString cellText(const Cell &c, const QStringList &strings, const QList<NumberFormat> &formats, bool from1904)
{
    const QString &t = c.type;
    if (t == QLatin1String("s")) {
        // Tencent Docs writes an empty cell as <c t="s"/>.
        if (c.value.trimmed().isEmpty())
            return {};
        bool ok = false;
        const int index = c.value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= strings.size())
            damaged();
        return strings[index];
    }
    if (t == QLatin1String("inlineStr") || t == QLatin1String("str") || t == QLatin1String("e"))
        return unescaped(c.value);
    if (t == QLatin1String("b"))
        return c.value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (t == QLatin1String("d"))
        return isoDate(c.value);
    if (c.value.trimmed().isEmpty())
        return {};
    bool ok = false;
    const double v = c.value.trimmed().toDouble(&ok);
    if (!ok)
        damaged();
    if (c.style >= 0 && c.style < formats.size())
        return formats[c.style].show(v, from1904);
    return CellText::number(v);
}

} // namespace

WorkbookSheet readXlsxSheet(const QString &path, const QString &sheetName)
{
    // Our own check of the archive's directory in place of libzip's consistency check, which
    // refuses archives every spreadsheet program opens (local headers differing in their time or
    // version from the directory, bytes after the end record).
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(platform::zipPath(path).constData(), ZIP_RDONLY, &error));
    if (!archive)
        damaged();
    ZipDirectory::check(path, archive.get());
    const WorkbookPart book = findSheet(archive.get(), sheetName);
    const QStringList strings = sharedStrings(archive.get(), book.strings);
    const QList<NumberFormat> formats = cellFormats(archive.get(), book.styles);

    PartStream s(archive.get(), book.sheetPart, WorkbookLimits::SheetBytes);
    if (!s.exists())
        damaged();
    SheetCollector collector;
    int row = 0;
    Cell cell;
    CellRef previous{0, -1}; // the cell before, in the order the sheet gives them
    bool inCell = false, inValue = false;
    while (s.next()) {
        QXmlStreamReader &x = s.xml();
        if (x.isStartElement()) {
            const auto name = x.name();
            if (name == QLatin1String("row")) {
                const QString r = s.attribute(QLatin1StringView("r"));
                bool ok = true;
                row = r.isEmpty() ? row + 1 : r.toInt(&ok);
                if (!ok)
                    damaged();
                cell.at = {row, -1};
            } else if (name == QLatin1String("c")) {
                const QString r = s.attribute(QLatin1StringView("r"));
                const int before = cell.at.column;
                if (r.isEmpty()) {
                    cell.at = {row, before + 1};
                } else {
                    const auto ref = parseRef(r);
                    if (!ref)
                        damaged();
                    cell.at = *ref;
                }
                // A cell given twice has no one value: writers give cells in order, so only a
                // cell not after the one before can be a repeat.
                const bool after = cell.at.row > previous.row
                                   || (cell.at.row == previous.row && cell.at.column > previous.column);
                if (!after && ((cell.at.row == previous.row && cell.at.column == previous.column)
                               || collector.holds(cell.at.row, cell.at.column)))
                    damaged();
                previous = cell.at;
                cell.type = s.attribute(QLatin1StringView("t"));
                cell.style = s.attribute(QLatin1StringView("s")).toInt();
                cell.value.clear();
                cell.hasInline = false;
                cell.hasFormula = false;
                cell.hasValue = false;
                inCell = true;
            } else if (inCell && name == QLatin1String("f")) {
                cell.hasFormula = true;
            } else if (inCell && name == QLatin1String("v")) {
                inValue = true;
                cell.hasValue = true;
            } else if (inCell && name == QLatin1String("is")) {
                cell.value = itemText(s, QLatin1StringView("is"));
                cell.hasInline = true;
            }
        } else if (x.isEndElement()) {
            const auto name = x.name();
            if (name == QLatin1String("v")) {
                inValue = false;
            } else if (name == QLatin1String("c") && inCell) {
                inCell = false;
                if (cell.uncomputed()) {
                    collector.markUncomputed(cell.at.row, cell.at.column);
                    continue;
                }
                const QString text = cell.hasInline && cell.type == QLatin1String("inlineStr")
                                         ? cell.value
                                         : cellText(cell, strings, formats, book.from1904);
                collector.put(cell.at.row, cell.at.column, text);
            }
        } else if (x.isCharacters() && inValue && !cell.hasInline) {
            cell.value += x.text();
            if (cell.value.size() > WorkbookLimits::TextLength)
                throw WorkbookError(WorkbookReader::tooLargeMessage());
        }
    }
    return collector.sheet();
}

} // namespace orvalo
