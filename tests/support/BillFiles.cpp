/*
 * Builds bill files in the layouts of Alipay and WeChat for tests to import. writeBill() surrounds
 * the given rows with fixed description lines and the kind's headings, then takes one of two ways
 * out: a workbook through writeXlsx(), or CSV text encoded as the service would. Callers supply
 * cells in the order billHeadings() gives; neither their number nor their content is checked.
 */
#include "tests/support/BillFiles.h"

#include "tests/support/SheetFiles.h"

#include "core/Gb18030.h"

#include <QFile>

namespace orvalo::test {

namespace {

QStringList split(const char *csv)
{
    // A plain split without quoting, so a heading must not contain an ASCII comma.
    return QString::fromUtf8(csv).split(QLatin1Char(','));
}

// The line 共8笔记录 is a placeholder that writeBill() searches for; here, in AlipayAfter and in
// weChatBefore() it must keep this exact wording, or the file would state a fixed count.
const QStringList AlipayBefore = {
    "------------------------------------------------------------------------------------",
    "导出信息：",
    "姓名：张三",
    "支付宝账户：zhang***@example.com",
    "起始时间：[2024-01-01 00:00:00]    终止时间：[2024-03-31 23:59:59]",
    "导出交易类型：[全部]",
    "共8笔记录",
    "特别提示：",
    "1.本回单内容可表明支付宝受理了此笔交易，但不代表交易对方已收到资金或交易已成功，请以实际情况为准，"
    "如有疑问可联系交易对方核实。",
    "------------------------支付宝（中国）网络技术有限公司  电子客户回单------------------------",
};

const QStringList AlipayAfter = {
    "------------------------------------------------------------------------------------",
    "共8笔记录",
    "已收入:2笔,200.00元",
    "导出时间:[2024-04-01 10:00:00]    用户:zhang***@example.com",
};

QStringList weChatBefore()
{
    QStringList lines = {"微信支付账单明细", "微信昵称：[小张]", "起始时间：[2024-01-01 00:00:00] 终止时间：[2024-03-31 23:59:59]",
                         "导出类型：[全部]", "导出时间：[2024-04-01 10:00:00]", "", "共8笔记录", "收入：2笔 200.00元",
                         "支出：5笔 300.00元", "中性交易：1笔 50.00元", "注：",
                         "1. 充值/提现/理财通购买/零钱通存取/信用卡还款等交易，将计入中性交易", "2. 本明细仅展示当前账单中的交易，不包括已删除的记录",
                         "3. 本明细仅供个人对账使用", "", "----------------------微信支付账单明细列表--------------------"};
    return lines;
}

} // namespace

QStringList billHeadings(BillFile kind)
{
    switch (kind) {
    case BillFile::AlipayCurrent:
        return split("交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注");
    case BillFile::AlipayOlder:
        return split("交易号,商家订单号,交易创建时间,付款时间,最近修改时间,交易来源地,类型,交易对方,商品名称,金额（元）,收/支,"
                     "交易状态,服务费（元）,成功退款（元）,备注,资金状态");
    // The three WeChat kinds share one set of headings; they differ only in how the file is
    // stored.
    default:
        return split("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注");
    }
}

QString csvLine(const QStringList &fields)
{
    QStringList out;
    for (QString f : fields) {
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n'))) {
            // Quotes are doubled before the outer ones are added, otherwise those would be doubled
            // too. The field a"b,c becomes "a""b,c".
            f.replace(QLatin1String("\""), QLatin1String("\"\""));
            f = QLatin1Char('"') + f + QLatin1Char('"');
        }
        out << f;
    }
    return out.join(QLatin1Char(','));
}

void writeBill(const QString &path, BillFile kind, const QList<QStringList> &rows, int statedCount)
{
    // Zero is a valid stated count; only a negative one means the real number of rows. Three rows
    // give 共3笔记录.
    const QString count = QStringLiteral("共%1笔记录").arg(statedCount >= 0 ? statedCount : rows.size());
    // Takes the lines by value, so the shared constants keep their placeholder for the next bill.
    auto stated = [&](QStringList lines) {
        lines.replaceInStrings(QStringLiteral("共8笔记录"), count);
        return lines;
    };
    const bool alipay = kind == BillFile::AlipayCurrent || kind == BillFile::AlipayOlder;
    if (kind == BillFile::WeChatXlsx) {
        SheetData data;
        // An empty line becomes an empty row, so the headings stand equally far down in the
        // workbook and the CSV.
        for (const QString &line : stated(weChatBefore()))
            data << (line.isEmpty() ? QVariantList{} : QVariantList{line});
        QVariantList heading;
        for (const QString &h : billHeadings(kind))
            heading << h;
        data << heading;
        for (const QStringList &row : rows) {
            QVariantList cells;
            for (const QString &c : row)
                cells << c;
            data << cells;
        }
        writeXlsx(path, data, {.sheetName = QStringLiteral("微信支付账单明细")});
        return;
    }
    QStringList lines = stated(alipay ? AlipayBefore : weChatBefore());
    // Alipay ends each record with a comma: one empty field more than the headings.
    const QString end = alipay ? QStringLiteral(",") : QString();
    lines << billHeadings(kind).join(QLatin1Char(',')) + end;
    for (const QStringList &row : rows)
        lines << csvLine(row) + end;
    if (alipay)
        lines << stated(AlipayAfter);
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray bytes;
    if (alipay) {
        bytes = gb18030::encode(text).value();
    } else {
        bytes = text.toUtf8();
        if (kind == BillFile::WeChatCsvWithBom)
            bytes.prepend("\xEF\xBB\xBF");
    }
    QFile file(path);
    // A bill that is missing or cut short would mislead the test reading it, so the process ends
    // here.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace orvalo::test
