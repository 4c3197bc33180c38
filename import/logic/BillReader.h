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
    QString counterparty, description, method, status, tradeNo, category, tradeType;
};

struct Bill
{
    const BillFormat *format = nullptr;
    QList<BillTrade> trades;
};

// Reads an Alipay or WeChat Pay bill: a CSV file (UTF-8 or GB18030) or an .xlsx workbook (its first
// sheet), the kind told by its heading row wherever that is, not by the file's name. Description
// lines before and after the trades are passed over. Throws WorkbookError with the user's message.
namespace BillReader {

Bill read(const QString &path);
// The rows of a bill as read from its file, each with its line.
Bill fromRows(const QList<std::pair<int, QStringList>> &rows);

QString notABillMessage();

} // namespace BillReader

} // namespace orvalo
