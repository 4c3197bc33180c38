#include "import/logic/SheetImport.h"

#include "core/Money.h"
#include "core/TextLimits.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/logic/BulkBooking.h"
#include "entries/logic/Postings.h"
#include "entries/logic/Transfers.h"
#include "import/logic/SheetCollector.h"
#include "import/logic/SheetImportOps.h"
#include "import/logic/SheetStream.h"
#include "import/logic/WorkbookReader.h"
#include "sync/journal/SyncOpScope.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace orvalo {

namespace {

using Part = ImportKind::Part;

const QString NothingImported = QStringLiteral("\n没有导入任何数据。");

using TextLimits::cut;

[[noreturn]] void refuse(const QString &field, const QString &message)
{
    throw ValidationError(field, message + NothingImported);
}

QString rowText(int number, const QString &heading, const QString &value, const QString &what)
{
    return QStringLiteral("第 %1 行 %2 “%3” %4").arg(number).arg(heading, value, what);
}

// "yyyy-m-d" with one- or two-digit month and day, as "yyyy-mm-dd"; empty when it is no day. The
// whole text is read: a time of day may follow ("2024-05-02 10:30"), nothing else, so "2024-01-123"
// is no day rather than the 12th.
QString readDate(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    if (m.hasCaptured(4)
        && !QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0).isValid())
        return {};
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

SheetImport::Columns SheetImport::columnsOf(const QStringList &headings) const
{
    WorkbookSheet sheet;
    sheet.headings = headings;
    Columns columns{};
    for (Part p : m_kind.hintOrder) {
        columns[p] = sheet.column(m_kind.headings[p]);
        if (columns[p] < 0)
            refuse(QStringLiteral("heading"),
                   QStringLiteral("EXCEL表格头部缺少“%1”！").arg(m_kind.headings[p]));
    }
    return columns;
}

SheetImport::Row SheetImport::checkRow(const SheetRow &sheetRow, const Columns &columns) const
{
    Row row{sheetRow.number, {}};
    for (Part p : m_kind.hintOrder) {
        const QString heading = m_kind.headings[p];
        const QString value = sheetRow.cell(columns[p]);
        QString &out = row.parts[p];
        // A formula the sheet never computed has no value to book: 0 or empty would be a guess.
        if (sheetRow.uncomputed.contains(columns[p]))
            refuse(QStringLiteral("formula"),
                   rowText(row.number, heading, value, QStringLiteral("是没有计算结果的公式！")));
        switch (p) {
        case Part::Date:
            out = value.trimmed();
            if (out.isEmpty())
                refuse(QStringLiteral("date"), rowText(row.number, heading, value, QStringLiteral("不能为空！")));
            out = readDate(out);
            if (out.isEmpty())
                refuse(QStringLiteral("date"),
                       rowText(row.number, heading, value, QStringLiteral("不是正确的日期（yyyy-mm-dd）！")));
            break;
        case Part::Amount: {
            out = value.trimmed().isEmpty() ? QStringLiteral("0") : value.trimmed();
            bool tooLarge = false;
            if (!Money::parse(out, &tooLarge)) {
                // Too many decimals is no amount; only too many whole digits leaves the range.
                const bool outOfRange = tooLarge && out.section(QLatin1Char('.'), 0, 0).count(QRegularExpression(
                                                        QStringLiteral("\\d"))) > Money::MaxIntegerDigits;
                refuse(QStringLiteral("amount"),
                       rowText(row.number, heading, value,
                               outOfRange ? QStringLiteral("超出了金额的范围！") : QStringLiteral("不是正确的金额！")));
            }
            break;
        }
        case Part::Remark:
            out = cut(value, TextLimits::ImportedRemark);
            break;
        default:
            out = value.trimmed();
            if (out.isEmpty())
                refuse(QStringLiteral("name"), rowText(row.number, heading, value, QStringLiteral("不能为空！")));
            // Cut, two different names could become one (two bank accounts merged).
            if (out.toUcs4().size() > TextLimits::Name)
                refuse(QStringLiteral("name"), rowText(row.number, heading, value,
                                                       QStringLiteral("长度不能大于%1！").arg(TextLimits::Name)));
            break;
        }
    }
    return row;
}

SheetImport::Checked SheetImport::check(const WorkbookSheet &sheet) const
{
    const Columns columns = columnsOf(sheet.headings);
    Checked result;
    result.rows.reserve(sheet.rows.size());
    for (qsizetype i = 0; i < sheet.rows.size(); ++i) {
        const SheetRow &sheetRow = sheet.rows[i];
        if (sheetRow.isBlank()) {
            for (qsizetype j = i + 1; j < sheet.rows.size() && result.endedAt == 0; ++j)
                if (!sheet.rows[j].isBlank())
                    result.endedAt = sheetRow.number;
            break;
        }
        result.rows.append(checkRow(sheetRow, columns));
    }
    return result;
}

void SheetImport::bookRow(const Row &r)
{
    try {
        bookUnchecked(r);
    } catch (const ValidationError &e) {
        // The engine's own refusal (two equal accounts, a balance out of range): nothing stays booked.
        refuse(e.field, QStringLiteral("第 %1 行：%2").arg(r.number).arg(e.message));
    }
}

void SheetImport::bookUnchecked(const Row &r)
{
    switch (m_kind.id) {
    case ImportKind::Income:
    case ImportKind::Expense:
        Postings(m_dm, m_kind.id == ImportKind::Income ? PostingKind::income() : PostingKind::expense())
            .importRow({r.part(Part::Date), r.part(Part::Name), r.part(Part::Amount), r.part(Part::Account),
                        r.part(Part::Member), r.part(Part::Remark)});
        return;
    case ImportKind::Transfer:
        Transfers(m_dm).importRow({r.part(Part::Date), r.part(Part::Name), r.part(Part::Account),
                                   r.part(Part::Amount), r.part(Part::Member), r.part(Part::Remark)});
        return;
    case ImportKind::Debt:
    case ImportKind::Credit:
    case ImportKind::Investment: {
        const auto id = m_kind.id == ImportKind::Debt     ? OpenAmountKind::Debt
                        : m_kind.id == ImportKind::Credit ? OpenAmountKind::Credit
                                                          : OpenAmountKind::Investment;
        OpenAmounts(m_dm, OpenAmountKind::get(id))
            .importRow({r.part(Part::Date), r.part(Part::Name), r.part(Part::Amount), r.part(Part::Account),
                        r.part(Part::Member), r.part(Part::Remark)});
        return;
    }
    }
}

SheetImport::Result SheetImport::run(const WorkbookSheet &sheet, const Progress &progress)
{
    const Checked checked = check(sheet);
    Result result = book(checked.rows, progress);
    if (!result.cancelled)
        result.endedAt = checked.endedAt;
    return result;
}

SheetImport::Result SheetImport::book(const QList<Row> &rows, const Progress &progress)
{
    const qint64 total = rows.size();
    qint64 done = 0;
    if (progress && !progress(done, total))
        return {.cancelled = true};
    BulkBooking booking(m_dm);
    sync::SyncOpScope op(m_dm, QLatin1String(SheetImportOps::Run));
    SheetImportOps::Rows recorded(m_dm, m_kind, op);
    recorded.requireFits(rows.size());
    for (const Row &row : rows) {
        bookRow(row);
        recorded.add(row);
        // Stopped before the commit, the transaction rolls back: nothing stays booked.
        if (progress && !progress(++done, total))
            return {.cancelled = true};
    }
    booking.commit([&] { recorded.finish(); });
    return {int(rows.size()), 0};
}

SheetImport::Result SheetImport::runFile(const QString &path, const Progress &progress)
{
    try {
        return streamed(path, progress);
    } catch (const SheetCollector::Unordered &) {
        // Rows out of order cannot be booked as they come: the whole sheet is read and booked instead.
        return run(WorkbookReader::readSheet1(path), progress);
    }
}

// As run(), reading and booking side by side. A refusal stops the booking; the rest is still read and
// checked, so the refusal reported is the one run() reports: the file's fault first, then the first
// row that fails its check, then the first the engines refuse.
SheetImport::Result SheetImport::streamed(const QString &path, const Progress &progress)
{
    SheetStream stream(path);
    std::optional<Columns> columns;
    std::optional<ValidationError> checkRefusal, engineRefusal;
    int expected = 0; // the row number the data goes on with
    int blank = 0;    // the blank row that ended the data
    Result result;
    if (progress && !progress(0, 0))
        return {.cancelled = true};
    std::optional<BulkBooking> booking(std::in_place, m_dm);
    sync::SyncOpScope op(m_dm, QLatin1String(SheetImportOps::Run));
    SheetImportOps::Rows recorded(m_dm, m_kind, op);
    SheetRow sheetRow;
    while (stream.next(sheetRow)) {
        if (!columns) {
            if (!sheetRow.isBlank()) {
                columns = columnsOf(sheetRow.cells);
                expected = sheetRow.number + 1;
            }
            continue;
        }
        // A row number passed over is a blank row.
        if (blank == 0 && (sheetRow.number > expected || sheetRow.isBlank()))
            blank = sheetRow.number > expected ? expected : sheetRow.number;
        if (blank > 0) {
            if (!sheetRow.isBlank() && result.endedAt == 0)
                result.endedAt = blank;
            continue;
        }
        expected = sheetRow.number + 1;
        if (checkRefusal)
            continue;
        Row row;
        try {
            row = checkRow(sheetRow, *columns);
        } catch (const ValidationError &e) {
            checkRefusal = e;
            booking.reset();
            continue;
        }
        if (engineRefusal)
            continue;
        try {
            recorded.add(row);
            bookRow(row);
        } catch (const ValidationError &e) {
            engineRefusal = e;
            booking.reset();
            continue;
        }
        ++result.count;
        // Stopped before the commit, the transaction rolls back: nothing stays booked.
        if (progress && !progress(result.count, 0))
            return {.cancelled = true};
    }
    if (!columns)
        columnsOf({});
    if (checkRefusal)
        throw *checkRefusal;
    if (engineRefusal)
        throw *engineRefusal;
    booking->commit([&] { recorded.finish(); });
    return result;
}

QString SheetImport::Result::message() const
{
    QString text = QStringLiteral("数据导入 保存成功！\n共导入 %1 条数据。").arg(count);
    if (endedAt > 0)
        text += QStringLiteral("\n第 %1 行之后的数据没有导入。").arg(endedAt);
    return text;
}

} // namespace orvalo
