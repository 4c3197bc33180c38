#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>

namespace orvalo {

class TfrmDM;

// One posting an import of outside records books: income, expense (a refund is a negative
// expense) or a transfer between two accounts of the book.
struct ImportPosting
{
    enum Kind { Income, Expense, Transfer };

    Kind kind = Expense;
    int line = 0;   // the outside file's line, named when the row is refused
    int index = 0;  // the caller's own line the posting books
    QString date = {};
    Money amount = {};
    QString category = {};    // income and expense
    QString account = {};     // a transfer's source
    QString destination = {}; // a transfer's destination
    QString member = {}, remark = {};
};

// Where a posting was booked: its table and ID.
struct BookedPosting
{
    QString table;
    qint64 id = 0;
};

// Books a batch of an import's postings inside the caller's bulk booking, in order, under the
// rules of a posting typed by hand (names typed new are created, balances move, log rows with
// the event "导入"). A refused row throws ValidationError naming its line; the caller's
// transaction then books none. Every import of bills and statements books through here.
namespace ImportBooking {

QList<BookedPosting> book(TfrmDM &dm, const QList<ImportPosting> &postings);
// The same, each posting placed at its index among the caller's lines (a line booking none has an
// empty one).
QList<BookedPosting> bookByIndex(TfrmDM &dm, const QList<ImportPosting> &postings, qsizetype lines);

} // namespace ImportBooking

} // namespace orvalo
