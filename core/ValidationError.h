#pragma once

#include <QString>

namespace orvalo {

// A refused input: which field, and the exact message the user sees.
struct ValidationError
{
    QString field;
    QString message;
};

} // namespace orvalo
