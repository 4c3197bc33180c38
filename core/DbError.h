#pragma once

#include <stdexcept>
#include <string>

namespace orvalo {

// An error of the database layer; windows show it in the standard error box.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const std::string &what) : std::runtime_error(what) {}
};

} // namespace orvalo
