#include "plans/ReminderBoxes.h"

#include "core/ui/Messages.h"
#include "core/ui/WindowContext.h"
#include "plans/TfrmTXMes.h"
#include "plans/logic/ReminderCheck.h"

namespace orvalo {

void myTX(WindowContext &ctx, const QString &kind, QWidget *parent)
{
    QList<ReminderBox> boxes;
    if (!guarded(parent, [&] { boxes = ReminderCheck::myTX(ctx.dm, kind); }))
        return;
    for (const ReminderBox &box : boxes) {
        TfrmTXMes message(box, parent);
        message.exec();
    }
}

} // namespace orvalo
