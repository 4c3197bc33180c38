#pragma once

#include <QString>

namespace orvalo {

// The longest texts the book keeps, in characters: what the windows' boxes allow, enforced here so
// that the command-line tool and imports are held to the same.
namespace TextLimits {

inline constexpr int Name = 20;          // members, accounts, categories, contacts, books
inline constexpr int Password = 20;
inline constexpr int BookRemark = 25;    // a book's description
inline constexpr int PlanRemark = 36;
inline constexpr int ShortRemark = 50;   // repayments, collections, returns, amount changes, reminders, account edits
inline constexpr int LongRemark = 255;   // entries, transfers, debts, credits, investments, log summaries
inline constexpr int ImportedRemark = 60; // imports cut remarks to this

// Throws ValidationError(field, "<label> 长度不能大于<max>！") for a longer text.
void requireAtMost(const QString &text, int max, const QString &field, const QString &label);

// A name: refused with emptyMessage when blank, and when longer than Name.
void requireName(const QString &name, const QString &field, const QString &emptyMessage, const QString &label);

// The first max characters as a reader counts them (a character outside the BMP is one).
QString cut(const QString &text, int max);

// A name of only blanks is no name.
inline bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace TextLimits
} // namespace orvalo
