#pragma once

#include "core/PagedQuery.h"
#include "reports/logic/ListReport.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace orvalo {

class Database;

// The rows of a list query as an export pulls them: a page at a time, the named columns as text,
// amounts as plain decimals.
std::function<bool(QStringList &)> listRows(Database &db, const ListQuery &query, const QStringList &columns);

// The same rows as a report reads them: amounts as Money, whole numbers as numbers.
std::function<bool(QList<ReportValue> &)> reportRows(Database &db, const ListQuery &query, const QStringList &columns);

} // namespace orvalo
