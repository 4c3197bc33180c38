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

// What the user reads when another program holds the book longer than the wait.
inline constexpr const char *BusyMessage = "账簿正被另一个程序使用，请稍后再试。";

// Throws for an SQLite result code: a busy book in the system's words, a money column that would leave
// the exact range as a refused amount (ValidationError), anything else as DbError with SQLite's text.
[[noreturn]] void throwSqliteError(int extendedCode, const std::string &message);

} // namespace orvalo
