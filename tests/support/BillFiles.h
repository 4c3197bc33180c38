#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalo::test {

// The bill files the payment services hand out, as the tests need them.
enum class BillFile { AlipayCurrent, AlipayOlder, WeChatCsv, WeChatCsvWithBom, WeChatXlsx };

// The heading row of the file's kind.
QStringList billHeadings(BillFile kind);

// Writes a bill with its description lines before (and, for Alipay, after) the trades; each row
// holds the cells in the heading row's order, written as given (padding included). Alipay's
// files are GB18030, WeChat's UTF-8 or an .xlsx workbook.
// The description lines state the count of rows ("共N笔记录"), or statedCount when one is given.
void writeBill(const QString &path, BillFile kind, const QList<QStringList> &rows, int statedCount = -1);

// A CSV line: fields quoted when they hold a comma, a quote or a line break.
QString csvLine(const QStringList &fields);

} // namespace orvalo::test
