#pragma once

#include "import/logic/BillImport.h"

namespace orvalo::test {

// What a preview says of a line: "status reason amount category account member", a transfer's
// "status reason amount source->destination member".
QString describe(const BillLine &line);

} // namespace orvalo::test
