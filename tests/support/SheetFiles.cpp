#include "tests/support/SheetFiles.h"
#include "core/platform/Platform.h"

#include <QDate>
#include <QFile>
#include <stdexcept>
#include <xlsxwriter.h>
#include <zip.h>

namespace orvalo::test {

void writeXlsx(const QString &path, const SheetData &rows, const XlsxOptions &options)
{
    lxw_workbook_options wo{};
    wo.constant_memory = options.inlineStrings ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = platform::libraryPath(path);
    lxw_workbook *book = workbook_new_opt(file.constData(), &wo);
    if (options.otherSheetFirst)
        worksheet_write_string(workbook_add_worksheet(book, "Notes"), 0, 0, "x", nullptr);
    const QByteArray name = options.sheetName.toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.constData());
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy/m/d");
    for (int r = 0; r < rows.size(); ++r) {
        const lxw_row_t row = lxw_row_t(options.firstRow + r);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            const auto col = lxw_col_t(c);
            switch (v.typeId()) {
            case QMetaType::QString:
                worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
                break;
            case QMetaType::Int:
            case QMetaType::Double:
                worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                break;
            case QMetaType::Bool:
                worksheet_write_boolean(sheet, row, col, v.toBool(), nullptr);
                break;
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
                break;
            }
            default:
                break;
            }
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + path.toStdString());
}

void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    int error = 0;
    zip_t *archive = zip_open(platform::libraryPath(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.toStdString());
    for (const auto &[name, data] : parts) {
        // libzip frees the copy when it has written it.
        void *copy = malloc(size_t(data.size()) + 1);
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot close " + path.toStdString());
}

QList<QPair<QString, QByteArray>> minimalWorkbook(const QByteArray &sheetData, const QByteArray &sharedStrings)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QList<QPair<QString, QByteArray>> parts{
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\"?><workbook " + ns + "><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
         "</sheets></workbook>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.isNull())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
    return parts;
}

} // namespace orvalo::test
