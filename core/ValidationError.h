#pragma once

#include <QString>
#include <stdexcept>

namespace orvalo {

// A refused input: which field, and the exact message the user sees. Nothing was written.
class ValidationError : public std::runtime_error
{
public:
    ValidationError(QString field, QString message)
        : std::runtime_error(message.toStdString()), field(std::move(field)), message(std::move(message))
    {
    }

    QString field;
    QString message;
};

} // namespace orvalo
