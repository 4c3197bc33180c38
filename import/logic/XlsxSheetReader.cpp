#include "import/logic/CellText.h"
#include "core/platform/Platform.h"
#include "import/logic/SheetCollector.h"
#include "import/logic/WorkbookReader.h"

#include <QDir>
#include <QHash>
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
        m_file = zip_fopen(archive, name.toUtf8().constData(), 0);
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
            if (token == QXmlStreamReader::EndDocument)
                return false;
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
        if (n == 0)
            return false;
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

// The text of <t> elements inside the current element, phonetic runs left out.
QString itemText(PartStream &s, QLatin1StringView end)
{
    QString text;
    int phonetic = 0;
    bool inText = false;
    while (s.next()) {
        QXmlStreamReader &x = s.xml();
        if (s.isEnd(end))
            return text;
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

// For each cell style: whether its number format shows a date.
QList<bool> dateStyles(zip_t *archive, const QString &part)
{
    QList<bool> dates;
    if (part.isEmpty())
        return dates;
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
            dates << CellText::isDateFormat(id, codes.value(id));
        }
    }
    return dates;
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
    while (s.next()) {
        if (s.isStart(QLatin1StringView("workbookPr"))) {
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
};

QString cellText(const Cell &c, const QStringList &strings, const QList<bool> &dates, bool from1904)
{
    const QString &t = c.type;
    if (t == QLatin1String("s")) {
        bool ok = false;
        const int index = c.value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= strings.size())
            damaged();
        return strings[index];
    }
    if (t == QLatin1String("inlineStr") || t == QLatin1String("str") || t == QLatin1String("e"))
        return c.value;
    if (t == QLatin1String("b"))
        return c.value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (t == QLatin1String("d"))
        return c.value.trimmed().left(10);
    if (c.value.trimmed().isEmpty())
        return {};
    bool ok = false;
    const double v = c.value.trimmed().toDouble(&ok);
    if (!ok)
        damaged();
    if (c.style >= 0 && c.style < dates.size() && dates[c.style])
        return CellText::date(v, from1904);
    return CellText::number(v);
}

} // namespace

WorkbookSheet readXlsxSheet(const QString &path, const QString &sheetName)
{
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(platform::libraryPath(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive)
        damaged();
    const WorkbookPart book = findSheet(archive.get(), sheetName);
    const QStringList strings = sharedStrings(archive.get(), book.strings);
    const QList<bool> dates = dateStyles(archive.get(), book.styles);

    PartStream s(archive.get(), book.sheetPart, WorkbookLimits::SheetBytes);
    if (!s.exists())
        damaged();
    SheetCollector collector;
    int row = 0;
    Cell cell;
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
                const int previous = cell.at.column;
                if (r.isEmpty()) {
                    cell.at = {row, previous + 1};
                } else {
                    const auto ref = parseRef(r);
                    if (!ref)
                        damaged();
                    cell.at = *ref;
                }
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
                // A formula is read by the result the sheet stored with it; without one it is no value.
                if (cell.hasFormula && !cell.hasValue && !cell.hasInline) {
                    collector.markUncomputed(cell.at.row, cell.at.column);
                    continue;
                }
                const QString text = cell.hasInline && cell.type == QLatin1String("inlineStr")
                                         ? cell.value
                                         : cellText(cell, strings, dates, book.from1904);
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
