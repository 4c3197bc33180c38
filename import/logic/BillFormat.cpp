/*
 * Holds the table of bill formats and finds the one whose headings a row of cells carries.
 * recognise() normalises the cells and tries the formats in the order of all(), so the first that
 * fits wins. The result points into a list built once and kept for the rest of the program, so
 * callers may keep the pointer without owning it.
 */
#include "import/logic/BillFormat.h"

namespace orvalo {

namespace {

using F = BillFormat::Field;

BillFormat make(const char *source, const char *name, std::initializer_list<std::pair<F, const char *>> headings,
                const char *balanceMethod, const char *wallet, bool footer = false)
{
    BillFormat format{.source = QString::fromUtf8(source), .name = QString::fromUtf8(name), .headings = {},
                      .balanceMethod = QString::fromUtf8(balanceMethod), .wallet = QString::fromUtf8(wallet),
                      .footer = footer};
    // Fields not listed keep an empty heading, which has() reports as missing and recognise()
    // passes over.
    for (const auto &[field, heading] : headings)
        format.headings[field] = QString::fromUtf8(heading);
    return format;
}

} // namespace

const QList<BillFormat> &BillFormat::all()
{
    // Only the row's cells are normalised, so headings here must be written with plain brackets
    // and without blanks around them, or they would never match.
    static const QList<BillFormat> formats{
        make("支付宝", "支付宝交易明细",
             {{F::Time, "交易时间"}, {F::Category, "交易分类"}, {F::Counterparty, "交易对方"},
              {F::Description, "商品说明"}, {F::Direction, "收/支"}, {F::Amount, "金额"},
              {F::Method, "收/付款方式"}, {F::Status, "交易状态"}, {F::TradeNo, "交易订单号"},
              {F::MerchantNo, "商家订单号"}},
             "账户余额", "支付宝"),
        make("支付宝", "支付宝交易记录",
             {{F::Time, "交易创建时间"}, {F::PaidTime, "付款时间"}, {F::Counterparty, "交易对方"},
              {F::Description, "商品名称"}, {F::Amount, "金额(元)"}, {F::Direction, "收/支"},
              {F::Status, "交易状态"}, {F::TradeNo, "交易号"}, {F::Refunded, "成功退款(元)"},
              {F::MerchantNo, "商家订单号"}, {F::Fee, "服务费(元)"}},
             "账户余额", "支付宝", true),
        make("微信支付", "微信支付账单明细",
             {{F::Time, "交易时间"}, {F::TradeType, "交易类型"}, {F::Counterparty, "交易对方"},
              {F::Description, "商品"}, {F::Direction, "收/支"}, {F::Amount, "金额(元)"},
              {F::Method, "支付方式"}, {F::Status, "当前状态"}, {F::TradeNo, "交易单号"},
              {F::MerchantNo, "商户单号"}},
             "零钱", "微信钱包"),
    };
    return formats;
}

QString BillFormat::normalised(const QString &text)
{
    QString t = text.trimmed();
    // A cell "金额（元）" becomes "金额(元)" and so meets the heading in the table.
    t.replace(QChar(0xFF08), QLatin1Char('(')).replace(QChar(0xFF09), QLatin1Char(')'));
    return t;
}

const BillFormat *BillFormat::recognise(const QStringList &row)
{
    QStringList cells;
    for (const QString &cell : row)
        cells << normalised(cell);
    for (const BillFormat &format : all()) {
        bool every = true;
        // Every heading must be there, in any order and among other cells; one missing rules the
        // format out.
        for (const QString &heading : format.headings)
            every = every && (heading.isEmpty() || cells.contains(heading));
        if (every)
            return &format;
    }
    return nullptr;
}

} // namespace orvalo
