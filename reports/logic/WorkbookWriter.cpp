#include "reports/logic/WorkbookWriter.h"

#include "core/NewFile.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <xlsxwriter.h>

namespace orvalo::WorkbookWriter {

namespace {

constexpr double PointsPerInch = 72;

// Closes the workbook (which writes it) when left early, so no temporary file stays open.
class Workbook
{
public:
    // In constant memory rows go to disk as they are written, so they must come in order.
    Workbook(const QString &path, bool constantMemory) : m_path(path.toUtf8())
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

lxw_format *format(lxw_workbook *book, bool bordered, bool centred, double size = 0, bool bold = false,
                   const char *font = nullptr)
{
    lxw_format *f = workbook_add_format(book);
    if (bordered)
        format_set_border(f, LXW_BORDER_THIN);
    if (centred) {
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    }
    if (size > 0)
        format_set_font_size(f, size);
    if (bold)
        format_set_bold(f);
    if (font)
        format_set_font_name(f, font);
    return f;
}

void writeText(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const QString &text, lxw_format *f)
{
    if (text.isEmpty()) {
        check(worksheet_write_blank(sheet, row, column, f), "blank cell");
        return;
    }
    check(worksheet_write_string(sheet, row, column, text.toUtf8().constData(), f), "cell");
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
    if (NewFile::taken(path))
        throw ExportError(failureMessage(), QStringLiteral("the file exists already: ") + path);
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
        lxw_format *titleFormat = format(book, false, true, 16, true, "宋体");
        lxw_format *headerFormat = format(book, true, true, 12, list.boldHeader);
        lxw_format *cellFormat = format(book, true, false);

        for (lxw_col_t c = 0; c <= last; ++c)
            if (list.columns[c].width > 0)
                check(worksheet_set_column(sheet, c, c, list.columns[c].width, nullptr), "column width");
        check(worksheet_merge_range(sheet, 0, 0, 0, last, list.title().toUtf8().constData(), titleFormat), "title");
        for (lxw_col_t c = 0; c <= last; ++c)
            writeText(sheet, 1, c, list.columns[c].header, headerFormat);

        lxw_row_t row = 2;
        QStringList values;
        while (list.nextRow && list.nextRow(values)) {
            writeText(sheet, row, 0, QString::number(row - 1), cellFormat);
            for (lxw_col_t c = 1; c <= last; ++c)
                writeText(sheet, row, c, values.value(c - 1), cellFormat);
            ++row;
            values.clear();
        }
        QStringList totals(list.columns.size());
        totals[0] = QStringLiteral("合计");
        for (const auto &[column, text] : list.totals)
            if (column >= 0 && column < totals.size())
                totals[column] = text;
        for (lxw_col_t c = 0; c <= last; ++c)
            writeText(sheet, row, c, totals[c], cellFormat);

        setUpPage(sheet, list.page, exportFooter(webAddress));
    });
}

void write(const SheetExport &sheet, const QString &path, const QString &webAddress)
{
    writeStaged(path, false, [&](lxw_workbook *book) {
        lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
        for (int c = 0; c < sheet.widths.size(); ++c)
            check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.widths[c], nullptr), "column width");
        // One format per distinct look; a cell without a look keeps the default.
        QList<std::pair<SheetExport::Look, lxw_format *>> formats;
        const auto formatAt = [&](int row, int column) -> lxw_format * {
            const SheetExport::Look look = sheet.lookAt(row, column);
            if (look == SheetExport::Look{})
                return nullptr;
            for (const auto &[known, f] : formats)
                if (known == look)
                    return f;
            const QByteArray font = look.font.toUtf8();
            lxw_format *f = format(book, look.bordered, look.centred, look.size, look.bold,
                                   font.isEmpty() ? nullptr : font.constData());
            formats.append({look, f});
            return f;
        };
        for (const auto &[row, column] : sheet.cells())
            writeText(ws, lxw_row_t(row), lxw_col_t(column), sheet.text(row, column), formatAt(row, column));
        // Merged last: a merge writes every cell of its range again.
        for (const SheetExport::Range &m : sheet.merges())
            check(worksheet_merge_range(ws, lxw_row_t(m.top), lxw_col_t(m.left), lxw_row_t(m.bottom),
                                        lxw_col_t(m.right), sheet.text(m.top, m.left).toUtf8().constData(),
                                        formatAt(m.top, m.left)),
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
