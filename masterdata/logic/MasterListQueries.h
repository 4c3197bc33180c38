#pragma once

#include "core/PagedQuery.h"
#include "masterdata/logic/NameList.h"

namespace orvalo {

class TfrmDM;

// The grids of the master-data windows: columns, titles and order.
namespace MasterListQueries {

ListQuery accounts(TfrmDM &dm);
// The wizard step lists the accounts unordered, the amount titled "初始金额".
ListQuery wizardAccounts(TfrmDM &dm);
ListQuery members(TfrmDM &dm);
ListQuery nameList(TfrmDM &dm, const NameList &list);

} // namespace MasterListQueries
} // namespace orvalo
