#pragma once

#include "core/Money.h"
#include "import/logic/StatementLayout.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvalo {

// One line of a bank statement: the money into the account (negative: out of it).
struct StatementLine
{
    int line = 0; // the file's line (a workbook's row)
    QString date; // "yyyy-mm-dd"
    Money amount;
    QString party, remark;
    std::optional<Money> balance; // the running balance after the line, where the statement gives it
    int rank = 1; // its place among the statement's lines of equal date, amount, counterparty and balance
};

struct BankStatement
{
    StatementLayout layout;
    QList<StatementLine> lines;
};

// Reads a bank statement: CSV or tab-separated text (GBK, UTF-8 or UTF-16), an .xls or an .xlsx
// workbook (its first sheet). The layout is the one named, else the first of those given whose
// columns the heading row holds. Title lines before the heading and summary lines after the last
// line are passed over; a line between that is no statement line is refused, naming it.
// Throws WorkbookError with the user's message.
namespace StatementReader {

BankStatement read(const QString &path, const QList<StatementLayout> &layouts, const QString &layoutName = QString());
// The rows of a file as the reader sees them, for a column map to be made from: each with its line.
QList<std::pair<int, QStringList>> rows(const QString &path, const QString &encoding = QString());
// Reads the rows with a layout.
BankStatement fromRows(const QList<std::pair<int, QStringList>> &rows, const StatementLayout &layout);

std::optional<Money> amountOf(QString text);
// A date as the layout writes it; year is what a date without one takes.
QString dateOf(const QString &text, const QString &format, int year, int titleMonth);

QString unknownLayoutMessage();

} // namespace StatementReader

} // namespace orvalo
