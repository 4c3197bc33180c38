/*
 * Shows income and expense side by side, grouped by one chosen item under one set of conditions.
 * The constructor builds two like halves, each with its own model, grid and labels, and the
 * accessors reach them by side. compute() fills both halves from a single result and keeps it, and
 * exportBook() writes the workbook from that kept result.
 */
#include "reports/TfrmPage1.h"

#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "reports/ExportCommand.h"
#include "reports/GroupRowsModel.h"
#include "reports/ReportControls.h"
#include "reports/logic/StatisticsWorkbooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

// The dates start ticked, unlike in the analysis windows. No "name" condition is added, so the
// filter's category stays empty.
TfrmPage1::TfrmPage1(WindowContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx),
      m_controls(std::make_unique<ReportControls>(this, ctx, QStringLiteral("统计条件"), QStringLiteral("收支日期"), true))
{
    setWindowTitle(QStringLiteral("收支统计表"));
    m_controls->addAccountAndMember();
    m_controls->addItems(QStringLiteral("sort"), QStringLiteral("排        序"), Statistics::sortItems(),
                         Statistics::sortItems().first());
    m_controls->addItems(QStringLiteral("group"), QStringLiteral("统计的项"), Statistics::groupItems(),
                         Statistics::groupItems().first());
    connect(m_controls->computeButton(), &QPushButton::clicked, this, &TfrmPage1::compute);
    connect(m_controls->exportButton(), &QPushButton::clicked, this, &TfrmPage1::exportBook);

    // Two halves of equal width: income at the left, expense at the right.
    auto *halves = new QHBoxLayout;
    const auto makeHalf = [&](EntrySide side, const QString &title) {
        auto *box = new QGroupBox(title, this);
        // The first group item gives the opening column title; compute() replaces it with the
        // title of the item then chosen.
        auto *model = new GroupRowsModel(Statistics::groupTitle(side, Statistics::groupItems().first()),
                                         QStringLiteral("笔数"), QStringLiteral("金额"), this);
        Half h{model, GroupRowsModel::grid(model, 150, box), new QLabel(QStringLiteral("笔数："), box),
               new QLabel(QStringLiteral("合计金额："), box)};
        auto *layout = new QVBoxLayout(box);
        layout->addWidget(h.grid, 1);
        auto *labels = new QHBoxLayout;
        labels->addWidget(h.count);
        labels->addSpacing(24);
        labels->addWidget(h.amount);
        labels->addStretch();
        layout->addLayout(labels);
        halves->addWidget(box, 1);
        return h;
    };
    // The order of these two calls decides the places, since makeHalf appends its box to the row:
    // income first, so at the left.
    m_income = makeHalf(EntrySide::Income, QStringLiteral("收入"));
    m_expense = makeHalf(EntrySide::Expense, QStringLiteral("支出"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_controls->top());
    layout->addLayout(halves, 1);
}

// Defaulted here because the unique_ptr member needs the complete ReportControls to delete it.
TfrmPage1::~TfrmPage1() = default;

QComboBox *TfrmPage1::sortBox() const
{
    return m_controls->box(QStringLiteral("sort"));
}

QComboBox *TfrmPage1::groupBox() const
{
    return m_controls->box(QStringLiteral("group"));
}

GroupRowsModel *TfrmPage1::model(EntrySide side) const
{
    return half(side).model;
}

QTableView *TfrmPage1::grid(EntrySide side) const
{
    return half(side).grid;
}

QLabel *TfrmPage1::countLabel(EntrySide side) const
{
    return half(side).count;
}

QLabel *TfrmPage1::amountLabel(EntrySide side) const
{
    return half(side).amount;
}

void TfrmPage1::compute()
{
    // Without the sort box ticked the groups come in no particular order.
    const QString sort = m_controls->tick(QStringLiteral("sort"))->isChecked() ? sortBox()->currentText() : QString();
    // The grouping item is read whether or not its box is ticked; the sort item just above does
    // depend on its tick.
    const QString group = groupBox()->currentText();
    const ReportFilter filter = m_controls->filter();
    validated(
        this,
        [&] {
            // Both sides come from this one call, made before anything on screen changes. If it
            // throws, both halves and the kept result stay as they were.
            const IncomeExpenseResult r = IncomeExpenseResult::compute(Statistics(m_ctx.dm), group, sort, filter);
            for (EntrySide side : {EntrySide::Income, EntrySide::Expense}) {
                const GroupedSide &s = side == EntrySide::Income ? r.income : r.expense;
                const Half &h = half(side);
                // The title depends on the side as well as the item, so it is set separately for
                // each half.
                h.model->setGroupTitle(Statistics::groupTitle(side, group));
                h.model->setRows(s.groups);
                // The number of entries over the whole side, not the number of groups listed.
                h.count->setText(QStringLiteral("笔数：") + QString::number(s.totals.count));
                h.amount->setText(QStringLiteral("合计金额：") + displayOrEmpty(s.totals.amount));
            }
            m_result = r;
            m_controls->exportButton()->setEnabled(true);
        },
        {{QStringLiteral("group"), groupBox()}});
}

// Groups and sums are those of the last computation, not recomputed here. Before the first one
// there is no result, and the call does nothing.
void TfrmPage1::exportBook()
{
    if (!m_result)
        return;
    // The title and the accounts' balances follow the pickers as they stand now.
    guarded(this, [&] { exportAndOpen(this, StatisticsWorkbooks(m_ctx.dm).incomeExpense(*m_result, m_controls->dates())); });
}

} // namespace orvalo
