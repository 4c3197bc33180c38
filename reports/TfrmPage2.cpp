/*
 * Shows open debts and open credits in two grids side by side and hands the same figures to a
 * workbook. compute() reads the filter from the shared controls, fills both row models from one
 * OpenAmountResult and keeps that result. exportBook() writes the kept result instead of computing
 * again, so compute() has to succeed once before there is anything to export.
 */
#include "reports/TfrmPage2.h"

#include "core/ui/Messages.h"
#include "core/ui/WindowContext.h"
#include "reports/ExportCommand.h"
#include "reports/GroupRowsModel.h"
#include "reports/ReportControls.h"
#include "reports/logic/StatisticsWorkbooks.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

TfrmPage2::TfrmPage2(WindowContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx),
      m_controls(std::make_unique<ReportControls>(this, ctx, QStringLiteral("统计条件"), QStringLiteral("日        期"), true))
{
    setWindowTitle(QStringLiteral("债务债权统计表"));
    m_controls->addAccountAndMember();
    m_controls->computeButton()->setDefault(true);
    connect(m_controls->computeButton(), &QPushButton::clicked, this, &TfrmPage2::compute);
    connect(m_controls->exportButton(), &QPushButton::clicked, this, &TfrmPage2::exportBook);

    auto *halves = new QHBoxLayout;
    // Both halves are added with stretch 1, so they share the width equally.
    const auto makeHalf = [&](const QString &title, GroupRowsModel *model) {
        auto *box = new QGroupBox(title, this);
        QTableView *grid = GroupRowsModel::grid(model, 150, box);
        (new QVBoxLayout(box))->addWidget(grid);
        halves->addWidget(box, 1);
        return grid;
    };
    m_debts = new GroupRowsModel(QStringLiteral("债权人"), QStringLiteral("笔数"), QStringLiteral("未还金额"), this);
    m_credits = new GroupRowsModel(QStringLiteral("债务人"), QStringLiteral("笔数"), QStringLiteral("未收金额"), this);
    m_debtGrid = makeHalf(QStringLiteral("债务"), m_debts);
    m_creditGrid = makeHalf(QStringLiteral("债权"), m_credits);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_controls->top());
    layout->addLayout(halves, 1);
}

// Defaulted here and not in the header, because unique_ptr needs the complete ReportControls to
// delete it and the header only declares that class.
TfrmPage2::~TfrmPage2() = default;

void TfrmPage2::compute()
{
    const ReportFilter filter = m_controls->filter();
    guarded(this, [&] {
        const OpenAmountResult r = OpenAmountResult::compute(Statistics(m_ctx.dm), filter);
        m_debts->setRows(r.debts.groups);
        m_credits->setRows(r.credits.groups);
        // Reached only when the computation and both setRows() calls went through; an exception
        // before this leaves the earlier result in place for exportBook().
        m_result = r;
        m_controls->exportButton()->setEnabled(true);
    });
}

void TfrmPage2::exportBook()
{
    if (!m_result)
        return;
    guarded(this, [&] { exportAndOpen(this, StatisticsWorkbooks(m_ctx.dm).openAmounts(*m_result, m_controls->dates())); });
}

void TfrmPage2::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget does not press a default button on Enter as QDialog does, so both the main
    // key (Return) and the keypad key (Enter) are handled here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        compute();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvalo
