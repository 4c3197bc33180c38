#pragma once

#include "reports/logic/ListReport.h"

namespace orvalo {

class Database;
struct ListQuery;

// The printed layout of one window's list: what its report differs in from the list report frame.
struct ReportLayout
{
    QString window;        // "TfrmPage3"
    QString title;         // after the book's name, or alone when the title names no book
    bool bookInTitle = true;
    QString fileName;      // names the report in the preview's and the export's dialogs
    ListReport::Page page;
    QList<ListReport::Column> columns;
    ListReport::Box webBox{242, 33};

    // The layout of a window; throws std::out_of_range for a window without one.
    static const ReportLayout &of(const QString &window);
    static const QList<ReportLayout> &all();

    // The report of a list laid out this way.
    ListReport describe(const QString &book, const QDateTime &printedAt, const QString &webAddress,
                        std::function<bool(QList<ReportValue> &)> nextRow) const;
    // The report of a query's rows; the query must list the layout's fields.
    ListReport describe(const QString &book, const QDateTime &printedAt, const QString &webAddress, Database &db,
                        const ListQuery &query) const;
};

} // namespace orvalo
