/*
 * Lists the unexecuted plans due by today with their count and sum, and executes them on request.
 * The list, the totals and the ids to run each come from their own Plans query.
 */
#include "plans/TfrmPlan_Now.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Messages.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "plans/PlanRun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmPlan_Now::TfrmPlan_Now(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("到今天未执行的计划"));
    resize(760, 420);
    Plans plans(ctx.dm);
    m_frame = new ListFrame(new PagedTableModel(ctx.dm.db(), plans.dueQuery(), this), nullptr, {}, this);
    m_count = new QLabel(this);
    m_sum = new QLabel(this);
    // Guarded on its own, so the rest of the dialog is still built when the totals cannot be read.
    guarded(this, [&] { showPlanTotals(m_count, m_sum, plans.dueTotals()); });
    m_progress = new QProgressBar(this);
    m_progress->setValue(0);
    m_execute = new QPushButton(QStringLiteral("执行"), this);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);

    auto *status = new QHBoxLayout;
    status->addWidget(m_count);
    status->addWidget(m_sum);
    status->addStretch();
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_progress, 1);
    bar->addWidget(m_execute);
    bar->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addLayout(status);
    layout->addLayout(bar);

    connect(m_execute, &QPushButton::clicked, this, &TfrmPlan_Now::BitBtn1Click);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPlan_Now::BitBtn1Click()
{
    // The rows the dialog lists, in its order.
    QList<qint64> ids;
    // Read again at the click rather than taken from the grid, which holds the rows as loaded
    // earlier.
    if (!guarded(this, [&] { ids = Plans(m_ctx.dm).dueIds(); }))
        return;
    // The dialog closes only if the run reports success.
    if (executePlans(this, m_ctx, m_progress, ids))
        accept();
}

void TfrmPlan_Now::done(int result)
{
    // accept(), reject() and closing the window all end in done(), so this runs however the dialog
    // is left, even if nothing was executed.
    if (m_ctx.mySum)
        m_ctx.mySum();
    QDialog::done(result);
}

} // namespace orvalo
