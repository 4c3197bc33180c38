/*
 * Holds the workbook layout of each listed window and combines it with live rows into a
 * ListExport. A window looks up its layout with of() and calls describe() with its book, date
 * range, row source and totals. Column kinds are derived from the header texts, so rewording a
 * header can change how its cells are written. The layouts are static and shared, and describe()
 * copies from them without changing them.
 */
#include "reports/logic/ExportLayout.h"

#include <stdexcept>

namespace orvalo {

namespace {

using Orientation = ListExport::PageSetup::Orientation;

// Margins are given in points as a printer's millimetre-based settings turn them: 15 or 18 ÷ 0.35.
constexpr double Narrow = 15 / 0.35;
// 18 / 0.35 gives about 51.4 points, against about 42.9 for the narrow margin.
constexpr double Bottom = 18 / 0.35;

// The four margins are given in the order of the PageSetup fields, the bottom one last.
const ListExport::PageSetup LandscapeNarrow{Orientation::Landscape, Narrow, Narrow, Narrow, Narrow};
const ListExport::PageSetup LandscapeOnly{Orientation::Landscape, {}, {}, {}, {}};
const ListExport::PageSetup PortraitNarrow{Orientation::Portrait, Narrow, Narrow, Narrow, Narrow};
// Leaves the orientation and the other three margins unset, so just the bottom margin is imposed.
const ListExport::PageSetup BottomOnly{Orientation::Unchanged, {}, {}, {}, Bottom};

// What a listed column holds, told by its header: the lists name their columns the same way.
CellKind kindOf(const QString &header)
{
    // The date, the ratio and the bare 收入 and 支出 are matched whole, the rest by their ending. So
    // 收入 is an amount and 收入笔数 a count, while 收入类别 falls through to text.
    if (header == QStringLiteral("日期"))
        return CellKind::Date;
    if (header == QStringLiteral("支出占收入"))
        return CellKind::Ratio;
    if (header.endsWith(QStringLiteral("笔数")))
        return CellKind::Count;
    if (header.endsWith(QStringLiteral("金额")) || header.endsWith(QStringLiteral("余额"))
        || header == QStringLiteral("收入") || header == QStringLiteral("支出"))
        return CellKind::Amount;
    return CellKind::Text;
}

// Pairs headers and widths by position. A list with fewer widths than headers repeats its last
// width, so the widths must not be empty.
QList<ListExport::Column> headed(const QStringList &headers, const QList<double> &widths)
{
    QList<ListExport::Column> result;
    for (int i = 0; i < headers.size(); ++i)
        result.append({headers[i], widths.value(i, widths.last()), kindOf(headers[i])});
    return result;
}

const QList<double> PostingWidths = {4, 10, 12, 10, 12, 12, 56};
// The extra column of width 10 is taken from the remarks, 56 down to 46, so both width lists add
// up to 116.
const QList<double> OpenAmountWidths = {4, 10, 12, 10, 12, 12, 10, 46};
const QList<double> RecordWidths = {4, 10, 10, 10, 10, 10, 20};

} // namespace

// Entries are positional and follow the field order of ExportLayout. Total columns count from 0
// with 序号 included: {1, 3} for TfrmP_In puts the first total under 日期 and the second under 金额.
// Adding or moving a column therefore means checking those indexes, and also the order in which
// the window delivers its cells.
const QList<ExportLayout> &ExportLayout::all()
{
    static const QList<ExportLayout> layouts = {
        {"TfrmPage3", "-资金流动日志", true,
         headed({"序号", "日期", "收支类别", "摘要", "收入", "支出", "账户名称", "本次余额", "家庭成员"},
                 {4, 10, 12, 40, 10, 10, 12, 10, 12}),
         true, {4, 5}, LandscapeNarrow},
        {"TfrmP_In", "-收入表", true,
         headed({"序号", "日期", "收入类别", "金额", "账户名称", "家庭成员", "备注"}, PostingWidths), false, {1, 3},
         LandscapeNarrow},
        {"TfrmP_Out", "-支出表", true,
         headed({"序号", "日期", "支出类别", "金额", "账户名称", "家庭成员", "备注"}, PostingWidths), false, {1, 3},
         LandscapeNarrow},
        {"TfrmP_A", "-转账表", true,
         headed({"序号", "日期", "原账户", "到账账户", "转账金额", "家庭成员", "备注"}, PostingWidths), false, {1, 4},
         LandscapeOnly},
        {"TfrmP_B", "-债务表", true,
         headed({"序号", "日期", "债权人", "债务金额", "账户名称", "家庭成员", "已还金额", "备注"}, OpenAmountWidths),
         false, {1, 3}, LandscapeNarrow},
        {"TfrmP_D", "-债权表", true,
         headed({"序号", "日期", "债务人", "债权金额", "账户名称", "家庭成员", "已收金额", "备注"}, OpenAmountWidths),
         false, {1, 3}, LandscapeNarrow},
        {"TfrmTZ_Qu", "-投资表", true,
         headed({"序号", "日期", "投资类别", "投资金额", "收益金额", "账户名称", "家庭成员", "备注"},
                 {4, 10, 10, 10, 10, 10, 10, 10}),
         false, {1, 3, 4}, BottomOnly},
        {"TfrmSZ_M", "-收支月报表", false,
         headed({"序号", "月份", "收入金额", "收入笔数", "支出金额", "支出笔数", "结余金额", "支出占收入"},
                 {4, 8, 10, 10, 10, 10, 10, 11}),
         false, {2, 3, 4, 5, 6}, BottomOnly},
        {"TfrmSZ_Y", "-收支年报表", false,
         headed({"序号", "年份", "收入金额", "收入笔数", "支出金额", "支出笔数", "结余金额", "支出占收入"},
                 {4, 8, 10, 10, 10, 10, 10, 11}),
         false, {2, 3, 4, 5, 6}, BottomOnly},
        {"TfrmBR_Q", "-还债表", true,
         headed({"序号", "日期", "债权人", "还债金额", "账户名称", "家庭成员", "备注"}, RecordWidths), false, {1, 3},
         BottomOnly},
        {"TfrmDR_Q", "-收债表", true,
         headed({"序号", "日期", "债务人", "收债金额", "账户名称", "家庭成员", "备注"}, RecordWidths), false, {1, 3},
         BottomOnly},
        {"TfrmTR_Q", "-收益表", true,
         headed({"序号", "日期", "投资类别", "收益金额", "帐户名称", "家庭成员", "备注"}, RecordWidths), false, {1, 3},
         BottomOnly},
        {"TfrmA_Q", "-账户表", false,
         headed({"序号", "账户分类", "家庭成员", "账户名称", "账户余额", "备注"}, {4, 10, 12, 14, 10, 20}), false,
         {1, 4}, PortraitNarrow},
        // The name column's header is the plan kind's, set by the window.
        {"TfrmPlan_V", "-计划表", false,
         headed({"序号", "类别", "日期", "名称", "金额", "账户名称", "家庭成员", "备注"}, {4, 4, 10, 12, 10, 10, 10, 14}),
         false, {1, 4}, BottomOnly},
    };
    return layouts;
}

const ListExport::PageSetup &ExportLayout::bottomMarginOnly()
{
    return BottomOnly;
}

// The window name has to match exactly. The reference points into the static list and stays valid.
const ExportLayout &ExportLayout::of(const QString &window)
{
    for (const ExportLayout &layout : all())
        if (layout.window == window)
            return layout;
    throw std::out_of_range("no export layout for " + window.toStdString());
}

// Leaves rowCount untouched, so a caller that knows the number of rows sets it on the result.
ListExport ExportLayout::describe(const QString &book, const std::pair<QString, QString> &dateRange,
                                  std::function<bool(QStringList &)> nextRow, const QStringList &totals) const
{
    ListExport e;
    e.book = book;
    e.titleSuffix = titleSuffix;
    // An undated layout ignores the range it is given, so callers can pass one regardless.
    if (dated)
        e.dateRange = dateRange;
    e.columns = columns;
    e.boldHeader = boldHeader;
    e.nextRow = std::move(nextRow);
    // Totals are matched to columns by position. If fewer are passed than the layout has columns
    // for, the remaining ones get an empty text.
    for (int i = 0; i < totalColumns.size(); ++i)
        e.totals.append({totalColumns[i], totals.value(i)});
    e.page = page;
    return e;
}

} // namespace orvalo
