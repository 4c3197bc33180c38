#include "reports/logic/WorkbookWriter.h"

#include "core/NewFile.h"
#include "core/platform/Platform.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <cmath>
#include <functional>
#include <optional>
#include <xlsxwriter.h>

namespace orvalo::WorkbookWriter {

namespace {

constexpr double PointsPerInch = 72;

// Closes the workbook (which writes it) when left early, so no temporary file stays open.
class Workbook
{
public:
    // In constant memory rows go to disk as they are written, so they must come in order.
    Workbook(const QString &path, bool constantMemory) : m_path(platform::zipPath(path))
    {
        lxw_workbook_options options{};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        m_book = workbook_new_opt(m_path.constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    lxw_workbook *get() const { return m_book; }
    lxw_error close()
    {
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        return error;
    }

private:
    QByteArray m_path;
    lxw_workbook *m_book = nullptr;
};

void check(lxw_error error, const char *what)
{
    if (error != LXW_NO_ERROR)
        throw ExportError(failureMessage(), QString::fromUtf8(what) + QStringLiteral(": ")
                                                + QString::fromUtf8(lxw_strerror(error)));
}

using Look = SheetExport::Look;

// Number formats: what a cell of each kind shows.
constexpr char AmountFormat[] = "#,##0.00";
constexpr char ZeroAmountFormat[] = "#,##0.00;-#,##0.00;0"; // a sum over no entry, shown "0"
constexpr char RatioFormat[] = "0.00";
constexpr char CountFormat[] = "0";
constexpr char ShareFormat[] = "0.00%";
constexpr char DateFormat[] = "yyyy-mm-dd";

// One workbook format per look and number format, made when first needed; a cell without either
// keeps the default.
class Formats
{
public:
    explicit Formats(lxw_workbook *book) : m_book(book) {}

    lxw_format *get(const Look &look, const char *numberFormat = nullptr)
    {
        if (look == Look{} && !numberFormat)
            return nullptr;
        for (const Known &known : m_known)
            if (known.look == look && known.numberFormat == numberFormat)
                return known.format;
        lxw_format *f = workbook_add_format(m_book);
        if (look.bordered)
            format_set_border(f, LXW_BORDER_THIN);
        if (look.centred) {
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (look.size > 0)
            format_set_font_size(f, look.size);
        if (look.bold)
            format_set_bold(f);
        if (!look.font.isEmpty())
            format_set_font_name(f, look.font.toUtf8().constData());
        if (numberFormat)
            format_set_num_format(f, numberFormat);
        m_known.append({look, numberFormat, f});
        return f;
    }

private:
    struct Known
    {
        Look look;
        const char *numberFormat; // one of the constants above, compared by address
        lxw_format *format;
    };
    lxw_workbook *m_book;
    QList<Known> m_known;
};

// A spreadsheet keeps 15 significant digits; a figure with more stays text, so it stays exact.
bool fitsSpreadsheet(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits.size() <= 15;
}

struct Number
{
    double value;
    const char *format;
};

// The number a text of a numeric kind stands for, with the format that shows it as the list
// does; nothing when the text is not such a number.
std::optional<Number> numberOf(QString text, CellKind kind)
{
    text.remove(QLatin1Char(','));
    bool ok = false;
    switch (kind) {
    case CellKind::Count: {
        const qint64 n = text.toLongLong(&ok);
        return ok ? std::optional<Number>({double(n), CountFormat}) : std::nullopt;
    }
    case CellKind::Amount:
    case CellKind::Ratio:
    case CellKind::Share: {
        const bool percent = kind == CellKind::Share && text.endsWith(QLatin1Char('%'));
        if (percent)
            text.chop(1);
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v) || !fitsSpreadsheet(text))
            return std::nullopt;
        if (percent)
            return Number{v / 100, ShareFormat};
        // A share of an empty whole, or a sum over no entry, is written "0" and shown so.
        if (text == QLatin1String("0"))
            return Number{v, kind == CellKind::Amount ? ZeroAmountFormat : CountFormat};
        return Number{v, kind == CellKind::Amount ? AmountFormat : kind == CellKind::Ratio ? RatioFormat : CountFormat};
    }
    case CellKind::Text:
    case CellKind::Date:
        break;
    }
    return std::nullopt;
}

// Writes a text as what its kind says it stands for, or as text when it is not one.
void writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const QString &text, CellKind kind,
               const Look &look, Formats &formats)
{
    if (text.isEmpty()) {
        check(worksheet_write_blank(sheet, row, column, formats.get(look)), "blank cell");
        return;
    }
    if (kind == CellKind::Date) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid() && text.size() == 10) {
            lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0};
            check(worksheet_write_datetime(sheet, row, column, &when, formats.get(look, DateFormat)), "date cell");
            return;
        }
    } else if (const std::optional<Number> n = numberOf(text, kind)) {
        check(worksheet_write_number(sheet, row, column, n->value, formats.get(look, n->format)), "number cell");
        return;
    }
    check(worksheet_write_string(sheet, row, column, text.toUtf8().constData(), formats.get(look)), "cell");
}

void setUpPage(lxw_worksheet *sheet, const ListExport::PageSetup &page, const QString &footer)
{
    using Orientation = ListExport::PageSetup::Orientation;
    if (page.orientation == Orientation::Landscape)
        worksheet_set_landscape(sheet);
    else if (page.orientation == Orientation::Portrait)
        worksheet_set_portrait(sheet);
    // -1 keeps the spreadsheet's default for a margin left unset.
    const auto inches = [](const std::optional<double> &points) { return points ? *points / PointsPerInch : -1.0; };
    worksheet_set_margins(sheet, inches(page.left), inches(page.right), inches(page.top), inches(page.bottom));
    check(worksheet_set_footer(sheet, (QStringLiteral("&C") + footer).toUtf8().constData()), "footer");
}

// Writes the workbook that fill makes beside path and moves it there complete; a failure leaves
// nothing behind, and nothing already at path (a file, a folder, a link) is replaced or followed.
void writeStaged(const QString &path, bool constantMemory, const std::function<void(lxw_workbook *)> &fill)
{
    if (const QString refusal = NewFile::refusal(path); !refusal.isEmpty())
        throw ExportError(failureMessage(), refusal + QStringLiteral(": ") + path);
    const QString staging = NewFile::stagingBeside(path, QStringLiteral(".xlsx.part"));
    try {
        Workbook book(staging, constantMemory);
        if (!book.get())
            throw ExportError(failureMessage(), QStringLiteral("cannot create ") + staging);
        fill(book.get());
        check(book.close(), "workbook");
    } catch (...) {
        QFile::remove(staging);
        throw;
    }
    if (!NewFile::place(staging, path)) {
        QFile::remove(staging);
        throw ExportError(failureMessage(), QStringLiteral("cannot write ") + path);
    }
}

QString fileName(const QString &folder, const QString &title, const QString &stamp)
{
    // The title without characters that file systems refuse.
    QString base = title;
    for (const QChar bad : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('*'),
                            QLatin1Char('?'), QLatin1Char('"'), QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('|')})
        base.replace(bad, QLatin1Char('_'));
    const QDir dir(folder);
    QString name = dir.filePath(base + QLatin1Char(' ') + stamp + QStringLiteral(".xlsx"));
    for (int n = 2; NewFile::taken(name); ++n)
        name = dir.filePath(base + QLatin1Char(' ') + stamp + QStringLiteral(" (%1).xlsx").arg(n));
    return name;
}

} // namespace

QString failureMessage()
{
    return QStringLiteral("无法创建Xls文件，请确认是否安装EXCEL");
}

void write(const ListExport &list, const QString &path, const QString &webAddress)
{
    writeStaged(path, true, [&](lxw_workbook *book) {
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        const lxw_col_t last = lxw_col_t(list.columns.size() - 1);
        Formats formats(book);
        const Look header{.size = 12, .bold = list.boldHeader, .centred = true, .bordered = true};
        const Look cell{.bordered = true};

        for (lxw_col_t c = 0; c <= last; ++c)
            if (list.columns[c].width > 0)
                check(worksheet_set_column(sheet, c, c, list.columns[c].width, nullptr), "column width");
        check(worksheet_merge_range(sheet, 0, 0, 0, last, list.title().toUtf8().constData(),
                                    formats.get({.font = QStringLiteral("宋体"), .size = 16, .bold = true, .centred = true})),
              "title");
        for (lxw_col_t c = 0; c <= last; ++c)
            writeCell(sheet, 1, c, list.columns[c].header, CellKind::Text, header, formats);

        lxw_row_t row = 2;
        QStringList values;
        while (list.nextRow && list.nextRow(values)) {
            writeCell(sheet, row, 0, QString::number(row - 1), CellKind::Count, cell, formats);
            for (lxw_col_t c = 1; c <= last; ++c)
                writeCell(sheet, row, c, values.value(c - 1), list.columns[c].kind, cell, formats);
            ++row;
            values.clear();
        }
        QStringList totals(list.columns.size());
        totals[0] = QStringLiteral("合计");
        for (const auto &[column, text] : list.totals)
            if (column >= 0 && column < totals.size())
                totals[column] = text;
        for (lxw_col_t c = 0; c <= last; ++c) {
            const CellKind kind = list.columns[c].kind;
            writeCell(sheet, row, c, totals[c],
                      kind == CellKind::Amount || kind == CellKind::Ratio ? kind : CellKind::Count, cell, formats);
        }

        setUpPage(sheet, list.page, exportFooter(webAddress));
    });
}

void write(const SheetExport &sheet, const QString &path, const QString &webAddress)
{
    writeStaged(path, false, [&](lxw_workbook *book) {
        lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
        for (int c = 0; c < sheet.widths.size(); ++c)
            check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.widths[c], nullptr), "column width");
        Formats formats(book);
        for (const auto &[row, column] : sheet.cells())
            writeCell(ws, lxw_row_t(row), lxw_col_t(column), sheet.text(row, column), sheet.kind(row, column),
                      sheet.lookAt(row, column), formats);
        // Merged last: a merge writes every cell of its range again.
        for (const SheetExport::Range &m : sheet.merges())
            check(worksheet_merge_range(ws, lxw_row_t(m.top), lxw_col_t(m.left), lxw_row_t(m.bottom),
                                        lxw_col_t(m.right), sheet.text(m.top, m.left).toUtf8().constData(),
                                        formats.get(sheet.lookAt(m.top, m.left))),
                  "merged cells");
        setUpPage(ws, sheet.page, exportFooter(webAddress));
    });
}

QString newFileName(const QString &folder, const ListExport &list, const QString &stamp)
{
    return fileName(folder, list.book + list.titleSuffix, stamp);
}

QString newFileName(const QString &folder, const SheetExport &sheet, const QString &stamp)
{
    return fileName(folder, sheet.book + sheet.titleSuffix, stamp);
}

} // namespace orvalo::WorkbookWriter
