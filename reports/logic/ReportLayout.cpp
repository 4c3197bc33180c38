#include "reports/logic/ReportLayout.h"

#include <stdexcept>

namespace orvalo {

namespace {

using Align = ListReport::Align;
using Format = ListReport::Format;
using Column = ListReport::Column;

const ListReport::Page A4Landscape{210, 297, true, 10, 10, 10, 10};

// The row's key under "序号", right-aligned.
Column key(double right)
{
    return {.caption = "序号", .field = "ID", .left = 0, .right = right, .align = Align::Right, .format = Format::Count};
}

Column text(const char *caption, const char *field, double left, double right)
{
    return {.caption = caption, .field = field, .left = left, .right = right};
}

Column amount(const char *caption, const char *field, double left, double right, bool summed)
{
    return {.caption = caption, .field = field, .left = left, .right = right, .align = Align::Right,
            .format = Format::Amount, .summed = summed};
}

} // namespace

const QList<ReportLayout> &ReportLayout::all()
{
    static const QList<ReportLayout> layouts = {
        {.window = "TfrmPage3",
         .title = "资金流动日志",
         .fileName = "Print/thePage3.rf3",
         .page = A4Landscape,
         .columns = {key(9), text("日期", "theDate", 9, 33), text("收支类别", "theType", 33, 66),
                     text("摘要", "Remark", 66, 150), amount("收入", "theIn", 150, 175, true),
                     amount("支出", "theOut", 175, 200, true), text("账户名称", "AName", 200, 226),
                     amount("账户余额", "AMoney", 226, 250, false), text("家庭成员", "FName", 250, 277)}},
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

ListReport ReportLayout::describe(const QString &book, const QDateTime &printedAt, const QString &webAddress,
                                  std::function<bool(QList<ReportValue> &)> nextRow) const
{
    ListReport r;
    r.page = page;
    r.title = bookInTitle ? book + title : title;
    r.printedAt = printedAt;
    r.columns = columns;
    r.webAddress = webAddress;
    r.webBox = webBox;
    r.nextRow = std::move(nextRow);
    return r;
}

} // namespace orvalo
