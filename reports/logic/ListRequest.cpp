/*
 * Turns a word and named conditions into the list a window would show. The constructor does the
 * checking: it finds the window, translates the conditions into a filter and throws on whatever
 * that window does not offer. The log has its own filter and class, while the other windows are
 * described by a QueryKind, and a null m_query tells the two apart in the later calls. The
 * workbook and the report both start from listed(), so they hold the same rows in the same order.
 */
#include "reports/logic/ListRequest.h"

#include "core/TfrmDM.h"
#include "reports/logic/QueryLists.h"
#include "reports/logic/ReportLayout.h"

#include <stdexcept>

namespace orvalo {

namespace {

// The words in the order kinds() gives them, each with the window name under which QueryKind and
// ReportLayout are looked up.
const std::pair<const char *, const char *> Windows[] = {
    {"log", "TfrmPage3"},        {"income", "TfrmP_In"},     {"expense", "TfrmP_Out"},   {"transfer", "TfrmP_A"},
    {"debt", "TfrmP_B"},         {"credit", "TfrmP_D"},      {"invest", "TfrmTZ_Qu"},    {"repayments", "TfrmBR_Q"},
    {"collections", "TfrmDR_Q"}, {"returns", "TfrmTR_Q"},    {"accounts", "TfrmA_Q"},
};

[[noreturn]] void refuse(const QString &kind, const QString &what)
{
    throw std::invalid_argument((kind + QStringLiteral(": ") + what).toStdString());
}

// The condition a command-line name stands for in a query window: category and counterparty both
// name the window's "name" condition, by what it lists.
const QueryKind::Condition *conditionOf(const QueryKind &kind, const QString &option)
{
    for (const QueryKind::Condition &c : kind.conditions) {
        // The key "name" itself is not accepted from outside; it is reached only through the two
        // words below.
        if (c.key == option)
            return option == QLatin1String("name") ? nullptr : &c;
        if (c.key == QLatin1String("name")) {
            // A name condition that lists contacts answers to counterparty and not to category;
            // one that lists anything else does the reverse.
            const bool contacts = c.names == LookupKind::Contacts;
            if ((option == QLatin1String("counterparty") && contacts) || (option == QLatin1String("category") && !contacts))
                return &c;
        }
    }
    return nullptr;
}

} // namespace

const QStringList &ListRequest::kinds()
{
    static const QStringList words = [] {
        QStringList w;
        for (const auto &[word, window] : Windows)
            w << QLatin1String(word);
        return w;
    }();
    return words;
}

ListRequest::ListRequest(TfrmDM &dm, const QString &kind, Options options) : m_dm(dm), m_options(std::move(options))
{
    for (const auto &[word, window] : Windows)
        if (kind == QLatin1String(word))
            m_window = QLatin1String(window);
    if (m_window.isEmpty())
        refuse(kind, QStringLiteral("not a list"));

    // The log returns early and leaves m_query null, so the checks below, which read m_query, are
    // not reached for it.
    if (m_window == QLatin1String("TfrmPage3")) {
        m_logFilter.dates = m_options.dates;
        for (auto it = m_options.conditions.cbegin(); it != m_options.conditions.cend(); ++it) {
            if (it.key() == QLatin1String("account"))
                m_logFilter.account = it.value();
            else if (it.key() == QLatin1String("member"))
                m_logFilter.member = it.value();
            else if (it.key() == QLatin1String("remark"))
                m_logFilter.remark = it.value();
            else if (it.key() == QLatin1String("type"))
                m_logFilter.type = it.value();
            else
                refuse(kind, QStringLiteral("no condition --") + it.key());
        }
        // An unknown item is refused here because the log's query would otherwise silently fall
        // back to its own order.
        if (!m_options.sortItem.isEmpty() && !FundFlowLog::sortItems().contains(m_options.sortItem))
            refuse(kind, QStringLiteral("no sort item ") + m_options.sortItem);
        if (m_options.descending)
            refuse(kind, QStringLiteral("no descending order"));
        return;
    }

    m_query = &QueryKind::of(m_window);
    // An empty dateTick marks a window without a date condition.
    if (m_options.dates && m_query->dateTick.isEmpty())
        refuse(kind, QStringLiteral("no date condition"));
    m_filter.dates = m_options.dates;
    // In the window's order, as its conditions are built.
    for (const QueryKind::Condition &c : m_query->conditions)
        for (auto it = m_options.conditions.cbegin(); it != m_options.conditions.cend(); ++it)
            if (conditionOf(*m_query, it.key()) == &c)
                m_filter.equal.append({c.column, it.value()});
    // The loop above skips names it cannot place, so this second pass refuses them; remark has its
    // own field in the filter and is not in the list of equal conditions.
    for (auto it = m_options.conditions.cbegin(); it != m_options.conditions.cend(); ++it) {
        if (it.key() == QLatin1String("remark"))
            m_filter.remark = it.value();
        else if (!conditionOf(*m_query, it.key()))
            refuse(kind, QStringLiteral("no condition --") + it.key());
    }
    // An empty sort item is accepted, as it stands for the list's own order.
    bool known = m_options.sortItem.isEmpty();
    for (const QueryKind::SortItem &item : m_query->sortItems)
        known = known || item.text == m_options.sortItem;
    if (!known)
        refuse(kind, QStringLiteral("no sort item ") + m_options.sortItem);
    // Descending is refused only where there is nothing to sort by; without a named item it
    // applies to the first one, which listed() fills in.
    if (m_options.descending && m_query->sortItems.isEmpty())
        refuse(kind, QStringLiteral("no descending order"));
}

bool ListRequest::printable() const
{
    // The log has no QueryKind to ask and can be printed.
    return !m_query || m_query->printable;
}

ListQuery ListRequest::listed() const
{
    if (!m_query)
        return FundFlowLog(m_dm).listQuery(m_logFilter, !m_options.sortItem.isEmpty(), m_options.sortItem);
    // No sort item orders as the window does before its sort list is touched: by the first item.
    const QString item = m_options.sortItem.isEmpty() && !m_query->sortItems.isEmpty()
        ? m_query->sortItems.first().text
        : m_options.sortItem;
    return QueryLists(m_dm, *m_query).list(m_filter, item, m_options.descending);
}

ListExport ListRequest::workbook(const QDate &today) const
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    // These default dates reach only the title; the filter stays without dates and the list is not
    // narrowed. A month back from 31 May is 30 April, as addMonths keeps to the end of a shorter
    // month.
    const std::pair<QString, QString> dates =
        m_options.dates.value_or(std::pair{today.addMonths(-1).toString(format), today.toString(format)});
    if (!m_query)
        return FundFlowLog(m_dm).workbook(listed(), m_logFilter, dates);
    return QueryLists(m_dm, *m_query).workbook(listed(), m_filter, dates);
}

ListReport ListRequest::report(const QDateTime &printedAt, const QString &webAddress) const
{
    if (!printable())
        throw std::invalid_argument((m_window + QStringLiteral(" has no print")).toStdString());
    return ReportLayout::of(m_window).describe(m_dm.book(), printedAt, webAddress, m_dm.db(), listed());
}

} // namespace orvalo
