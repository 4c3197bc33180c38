#include "plans/PlanRun.h"

#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"

#include <QLabel>
#include <QProgressBar>

namespace orvalo {

void showPlanTotals(QLabel *count, QLabel *sum, const Plans::Totals &totals)
{
    count->setText(QStringLiteral("笔数：") + QString::number(totals.count));
    sum->setText(QStringLiteral("合计金额：") + (totals.sum ? totals.sum->toPlain() : QString()));
}

bool executePlans(QWidget *parent, WindowContext &ctx, QProgressBar *progress, const QList<qint64> &ids)
{
    if (!Messages::ask(parent, QStringLiteral("确认要执行全部计划吗？该执行将不可恢复！"), QStringLiteral("执行计划")))
        return false;
    progress->setRange(0, int(ids.size()));
    progress->setValue(0);
    Plans::Outcome outcome;
    // A refused row (an amount that would leave the exact range, a kind that is not a plan's) says so
    // and writes nothing, as a database error does.
    const bool ran = validated(parent, [&] {
        outcome = Plans(ctx.dm).execute(ids, [progress](int done) {
            progress->setValue(done);
            progress->repaint(); // the run holds the user-interface thread
        });
    });
    if (!ran)
        return false;
    if (!outcome.blocked.isEmpty()) {
        Messages::warning(parent, Plans::blockedMessage(outcome.blocked), QStringLiteral("执行计划"));
        return false;
    }
    Messages::info(parent, QStringLiteral("计划执行成功！"));
    return true;
}

} // namespace orvalo
