#pragma once

#include "reports/logic/FundFlowLog.h"
#include "reports/logic/ListExport.h"
#include "reports/logic/ListReport.h"
#include "reports/logic/QueryKind.h"

#include <QDate>
#include <QHash>
#include <optional>

namespace orvalo {

class TfrmDM;

// A window's list asked for by a word and conditions instead of through the window: the rows, the
// workbook and the report the window gives after 查询 with the same conditions.
class ListRequest
{
public:
    struct Options
    {
        std::optional<std::pair<QString, QString>> dates; // both ends included, "yyyy-mm-dd"
        // "account", "member", "remark", "type", "category", "counterparty", "kind"
        QHash<QString, QString> conditions;
        QString sortItem; // the window's own item text; empty: the list's own order
        bool descending = false;
    };

    // The words: log, income, expense, transfer, debt, credit, invest, repayments, collections,
    // returns, accounts. The first seven print.
    static const QStringList &kinds();

    // Throws std::invalid_argument for an unknown word, or a condition, sort item or direction the
    // word's window does not have.
    ListRequest(TfrmDM &dm, const QString &kind, Options options);

    QString window() const { return m_window; }
    bool printable() const;

    // Without dates the title names a month back from today to today, as the window's pickers would.
    ListExport workbook(const QDate &today) const;
    ListReport report(const QDateTime &printedAt, const QString &webAddress) const;

private:
    ListQuery listed() const;

    TfrmDM &m_dm;
    QString m_window;
    Options m_options;
    const QueryKind *m_query = nullptr; // none for the log
    QueryFilter m_filter;
    LogFilter m_logFilter;
};

} // namespace orvalo
