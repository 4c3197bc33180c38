#pragma once

#include "core/Progress.h"

#include <QString>
#include <functional>

class QDialog;

namespace orvalo {

struct WindowContext;

// The step every import window ends with: the run books what the window shows, its progress dialog
// going with it before any refusal is shown. Refused or cancelled, nothing was booked and the window
// stays for another try; booked, the result's message is shown, the dashboard refreshed and the
// window closed.
void bookAndClose(QDialog *window, WindowContext &ctx, const std::function<QString(const Progress &, bool &cancelled)> &run);

// The same for a run whose result tells whether it was cancelled and gives its message.
template <typename Run>
void bookImport(QDialog *window, WindowContext &ctx, Run run)
{
    bookAndClose(window, ctx, [&run](const Progress &progress, bool &cancelled) {
        const auto result = run(progress);
        cancelled = result.cancelled;
        return result.message();
    });
}

} // namespace orvalo
