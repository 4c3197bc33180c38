#include "reports/logic/WorkbookWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <xlsxwriter.h>

namespace orvalo::WorkbookWriter {

namespace {

constexpr double PointsPerInch = 72;

// Closes the workbook (which writes it) when left early, so no temporary file stays open.
class Workbook
{
public:
    explicit Workbook(const QString &path) : m_path(path.toUtf8())
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to disk as they are written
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

} // namespace

QString failureMessage()
{
    return QStringLiteral("无法创建Xls文件，请确认是否安装EXCEL");
}

void write(const ListExport &list, const QString &path, const QString &webAddress)
{
    if (QFileInfo::exists(path))
        throw ExportError(failureMessage(), QStringLiteral("the file exists already: ") + path);
    // Written beside its place and moved there complete; a failure leaves nothing behind.
    const QString staging = QFileInfo(path).absolutePath() + QStringLiteral("/.")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".xlsx.part");
    try {
        Workbook book(staging);
        if (!book.get())
            throw ExportError(failureMessage(), QStringLiteral("cannot create ") + staging);
        lxw_worksheet *sheet = workbook_add_worksheet(book.get(), nullptr);
        const lxw_col_t last = lxw_col_t(list.columns.size() - 1);
        lxw_format *titleFormat = format(book.get(), false, true, 16, true, "宋体");
        lxw_format *headerFormat = format(book.get(), true, true, 12, list.boldHeader);
        lxw_format *cellFormat = format(book.get(), true, false);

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
        check(book.close(), "workbook");
    } catch (...) {
        QFile::remove(staging);
        throw;
    }
    // rename() never replaces an existing file, so another export's file is safe.
    if (!QFile::rename(staging, path)) {
        QFile::remove(staging);
        throw ExportError(failureMessage(), QStringLiteral("cannot write ") + path);
    }
}

QString newFileName(const QString &folder, const ListExport &list, const QString &stamp)
{
    // The title without characters that file systems refuse.
    QString base = list.book + list.titleSuffix;
    for (const QChar bad : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('*'),
                            QLatin1Char('?'), QLatin1Char('"'), QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('|')})
        base.replace(bad, QLatin1Char('_'));
    const QDir dir(folder);
    QString name = dir.filePath(base + QLatin1Char(' ') + stamp + QStringLiteral(".xlsx"));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = dir.filePath(base + QLatin1Char(' ') + stamp + QStringLiteral(" (%1).xlsx").arg(n));
    return name;
}

} // namespace orvalo::WorkbookWriter
