#pragma once

#include "core/Money.h"
#include "import/logic/BillFormat.h"

#include <QList>
#include <QString>

namespace orvalo {

// One trade of a bill, its texts trimmed and the bill's "/" placeholders left out.
struct BillTrade
{
    int line = 0;      // the file's line (a workbook's row) the trade is on
    QString time;      // as the bill writes it
    QString date;      // "yyyy-mm-dd" of the trade's time
    QString direction; // "收入", "支出", or what the bill writes for neither ("不计收支", "/", "")
    Money amount;
    Money refunded;    // what was refunded of it, when the bill says
    Money fee;         // a service charge the bill shows beside the amount
    QString counterparty, description, method, status, tradeNo, category, tradeType;
    QString merchantNo; // the seller's order number: what a refund shares with its trade
};

struct Bill
{
    const BillFormat *format = nullptr;
    QList<BillTrade> trades;
    // Where the bill states a count of trades that differs from those read (the user deleted
    // rows before importing): the line that states it and the count; 0 when they agree.
    int statedCountLine = 0;
    qint64 statedCount = 0;
};

// Reads an Alipay or WeChat Pay bill: a CSV file (UTF-8 or GB18030) or an .xlsx workbook (its first
// sheet), the kind told by its heading row wherever that is, not by the file's name. Description
// lines before and after the trades are passed over. Throws WorkbookError with the user's message.
namespace BillReader {

Bill read(const QString &path);
// The rows of a bill as read from its file, each with its line.
Bill fromRows(const QList<std::pair<int, QStringList>> &rows);

QString notABillMessage();
// The warning of a bill whose stated count differs from the trades read; "" when they agree.
QString countWarning(const Bill &bill);

} // namespace BillReader

} // namespace orvalo
