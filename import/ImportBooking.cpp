/*
 * Runs an import under validated and closes the window only after success; accept comes last,
 * after the message and the refresh.
 */
#include "import/ImportBooking.h"

#include "core/ui/Messages.h"
#include "core/ui/RowProgress.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"

#include <QDialog>

namespace orvalo {

void bookAndClose(QDialog *window, WindowContext &ctx, const std::function<QString(const Progress &, bool &cancelled)> &run)
{
    QString message;
    bool cancelled = false;
    if (!validated(window, [&] { message = run(importProgress(window), cancelled); }))
        return;
    // Tested before the message, since a cancelled run also returns one.
    if (cancelled)
        return showImportCancelled(window);
    Messages::info(window, message);
    ctx.mySum();
    window->accept();
}

} // namespace orvalo
