#pragma once

#include "sync/logic/OpRecord.h"

#include <QString>

namespace orvalo::sync {

// An op as a person reads it in the conflict list: what it did ("修改 收入") and what it entered
// (date, names, amount, remark), in the program's words.
namespace OpSummary {

QString what(const OpRecord &op);
QString values(const OpRecord &op);

} // namespace OpSummary
} // namespace orvalo::sync
