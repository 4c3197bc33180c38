/*
 * Holds a fixed table of printed list layouts, one per window name, and turns a chosen layout plus
 * the data of one run into a report description. A caller finds its layout with of(), which
 * searches the table built in all(), then calls describe(). The overload that takes a query makes
 * the row source itself and hands it to the other. Positions are in millimetres, and row values
 * meet their columns by position alone.
 */
#include "reports/logic/ReportLayout.h"

#include "reports/logic/ListRows.h"

#include <stdexcept>

namespace orvalo {

namespace {

using Align = ListReport::Align;
using Format = ListReport::Format;
using Column = ListReport::Column;

// The size is given upright and the flag turns it: 297 less two margins of 10 leaves 277, where
// the landscape layouts' last columns end. Upright, 210 less 20 gives the 190 of the period
// reports.
const ListReport::Page A4Landscape{210, 297, true, 10, 10, 10, 10};
const ListReport::Page A4Portrait{210, 297, false, 10, 10, 10, 10};

// The row's key under "序号", right-aligned.
Column key(double right)
{
    // Not marked as summed, though formatted as a count: as the first summed column, starting at
    // 0, it would leave the row count in ReportPages::addSums() no width.
    return {.caption = "序号", .field = "ID", .left = 0, .right = right, .align = Align::Right, .format = Format::Count};
}

Column text(const char *caption, const char *field, double left, double right)
{
    return {.caption = caption, .field = field, .left = left, .right = right};
}

// The caller decides on the sum, as some amounts do not add up: the account balance in the
// TfrmPage3 layout passes false, since successive balances contain the same money.
Column amount(const char *caption, const char *field, double left, double right, bool summed)
{
    return {.caption = caption, .field = field, .left = left, .right = right, .align = Align::Right,
            .format = Format::Amount, .summed = summed};
}

Column count(const char *caption, const char *field, double left, double right)
{
    return {.caption = caption, .field = field, .left = left, .right = right, .align = Align::Right,
            .format = Format::Count, .summed = true};
}

// The monthly and yearly reports: portrait, a fixed title, the ratio under an empty caption.
QList<Column> periodColumns(const char *periodCaption)
{
    // Ratios of separate periods cannot be added, so the last column stays unsummed. That also
    // keeps 153 to 190 free in the page footer, where these layouts place the web address, from
    // 155 to 188.
    return {key(9),
            text(periodCaption, "theDate", 9, 33),
            amount("收入金额", "theSM", 33, 57, true),
            count("收入笔数", "theSC", 57, 81),
            amount("支出金额", "theZM", 81, 105, true),
            count("支出笔数", "theZC", 105, 129),
            amount("结余", "theJY", 129, 153, true),
            {.caption = "", .field = "theBC", .left = 153, .right = 190, .align = Align::Right, .format = Format::Fixed2}};
}

} // namespace

// The list is built on the first call and kept until the program ends, so the references of()
// returns into it stay valid.
const QList<ReportLayout> &ReportLayout::all()
{
    // Within a layout, each column starts where the one before it ends, the first at 0.
    // ReportPages draws vertical rules at 0 and at the right ends only, so a gap or overlap would
    // let text and rules disagree. The named members must follow the struct's order to compile.
    static const QList<ReportLayout> layouts = {
        {.window = "TfrmPage3",
         .title = "资金流动日志",
         .fileName = "Print/thePage3.rf3",
         .page = A4Landscape,
         .columns = {key(9), text("日期", "theDate", 9, 33), text("收支类别", "theType", 33, 66),
                     text("摘要", "Remark", 66, 150), amount("收入", "theIn", 150, 175, true),
                     amount("支出", "theOut", 175, 200, true), text("账户名称", "AName", 200, 226),
                     amount("账户余额", "AMoney", 226, 250, false), text("家庭成员", "FName", 250, 277)}},
        {.window = "TfrmP_In",
         .title = "收入报表",
         .fileName = "Print/theSR.rf3",
         .page = A4Landscape,
         .columns = {key(9), text("收入日期", "IDate", 9, 33), text("收入类别", "IName", 33, 67),
                     amount("收入金额", "IMoney", 67, 90, true), text("账户名称", "AName", 90, 115),
                     text("家庭成员", "FName", 115, 139), text("备注", "Remark", 139, 277)}},
        {.window = "TfrmP_Out",
         .title = "支出报表",
         .fileName = "Print/theZC.rf3",
         .page = A4Landscape,
         .columns = {key(9), text("支出日期", "ODate", 9, 33), text("支出类别", "OName", 33, 66),
                     amount("支出金额", "OMoney", 66, 89, true), text("账户名称", "AName", 89, 116),
                     text("家庭成员", "FName", 116, 140), text("备注", "Remark", 140, 277)}},
        {.window = "TfrmP_A",
         .title = "转账报表",
         .fileName = "Print/theZZ.rf3",
         .page = A4Landscape,
         .columns = {key(9), text("转帐日期", "CDate", 9, 33), text("原始帐户", "OldN", 33, 57),
                     text("到账账户", "NewN", 57, 81), amount("转账金额", "CMoney", 81, 105, true),
                     text("家庭成员", "FName", 105, 129), text("备注", "Remark", 129, 277)}},
        {.window = "TfrmP_B",
         .title = "债务报表",
         .fileName = "Print/theZW.rf3",
         .page = A4Landscape,
         .columns = {key(9), text("日期", "BDate", 9, 33), text("债权人名", "BPro", 33, 57),
                     amount("债务金额", "BMoney", 57, 81, true), text("账户名称", "AName", 81, 105),
                     text("家庭成员", "FName", 105, 129), amount("已还金额", "RMoney", 129, 153, true),
                     text("备注", "Remark", 153, 277)}},
        {.window = "TfrmP_D",
         .title = "债权报表",
         .fileName = "Print/theZQ.rf3",
         .page = A4Landscape,
         .columns = {key(9), text("日期", "DDate", 9, 33), text("债务人名", "DPro", 33, 57),
                     amount("债权金额", "DMoney", 57, 81, true), text("账户名称", "AName", 81, 105),
                     text("家庭成员", "FName", 105, 129), amount("已收金额", "RMoney", 129, 153, true),
                     text("备注", "Remark", 153, 277)}},
        {.window = "TfrmTZ_Qu",
         .title = "投资报表",
         .fileName = "Print/theTZ.rf3",
         .page = A4Landscape,
         .columns = {key(9), text("投资日期", "TDate", 9, 33), text("投资类别", "TName", 33, 57),
                     amount("投资金额", "TMoney", 57, 81, true), amount("收益金额", "RMoney", 81, 105, true),
                     text("帐户名称", "AName", 105, 129), text("家庭成员", "FName", 129, 153),
                     text("备注", "Remark", 153, 277)}},
        {.window = "TfrmSZ_M",
         .title = "收支月统计表",
         .bookInTitle = false,
         .fileName = "Print/theSZ_M.rf3",
         .page = A4Portrait,
         .columns = periodColumns("月份"),
         .webBox = {155, 33}},
        {.window = "TfrmSZ_Y",
         .title = "收支年统计表",
         .bookInTitle = false,
         .fileName = "Print/theSZ_Y.rf3",
         .page = A4Portrait,
         .columns = periodColumns("年份"),
         .webBox = {155, 33}},
    };
    return layouts;
}

const ReportLayout &ReportLayout::of(const QString &window)
{
    for (const ReportLayout &layout : all())
        if (layout.window == window)
            return layout;
    throw std::out_of_range("no report layout for " + window.toStdString());
}

// Starts from a default report and sets only what depends on the layout or the run; row heights
// and fonts stay as ListReport has them. The rows from nextRow must carry their values in column
// order.
ListReport ReportLayout::describe(const QString &book, const QDateTime &printedAt, const QString &webAddress,
                                  std::function<bool(QList<ReportValue> &)> nextRow) const
{
    ListReport r;
    r.page = page;
    // Joined without a separator: a book named 家 gives 家收入报表, while the monthly report prints
    // 收支月统计表 alone.
    r.title = bookInTitle ? book + title : title;
    r.printedAt = printedAt;
    r.columns = columns;
    r.webAddress = webAddress;
    r.webBox = webBox;
    r.nextRow = std::move(nextRow);
    return r;
}

ListReport ReportLayout::describe(const QString &book, const QDateTime &printedAt, const QString &webAddress,
                                  Database &db, const ListQuery &query) const
{
    // Asking for the fields in column order puts value i under column i: for TfrmP_In the list
    // begins ID, IDate, IName, IMoney.
    QStringList fields;
    for (const ListReport::Column &column : columns)
        fields << column.field;
    return describe(book, printedAt, webAddress, reportRows(db, query, fields));
}

} // namespace orvalo
