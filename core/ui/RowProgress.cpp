#include "core/ui/RowProgress.h"

#include "core/ui/Messages.h"

#include <QProgressDialog>
#include <algorithm>
#include <limits>

namespace orvalo {

namespace {

int delay = 500;

} // namespace

void setRowProgressDelay(int milliseconds)
{
    delay = milliseconds;
}

std::shared_ptr<QProgressDialog> makeRowProgress(QWidget *parent, const QString &label, qint64 total,
                                                 const QString &cancelText)
{
    // Owned by the row source, not by the window: the window may close before the source is dropped.
    auto dialog = std::make_shared<QProgressDialog>(label, cancelText, 0,
                                                    int(std::min<qint64>(total, std::numeric_limits<int>::max())));
    dialog->setWindowTitle(parent ? parent->window()->windowTitle() : QString());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(delay);
    dialog->setValue(0);
    return dialog;
}

void showRowProgress(QProgressDialog &dialog, qint64 done)
{
    // A modal progress dialog takes the pending events itself, so the screen stays drawn.
    dialog.setValue(int(std::min<qint64>(done, dialog.maximum())));
}

Progress rowProgress(QWidget *parent, const QString &label, bool cancellable)
{
    std::shared_ptr<QProgressDialog> dialog;
    return [=](qint64 done, qint64 total) mutable {
        if (!dialog) {
            dialog = makeRowProgress(parent, label, total, cancellable ? QStringLiteral("取消") : QString());
            // Pressing the button only asks; the run stops at its next report.
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
        }
        // Every few rows: often enough to paint and answer the button, rarely enough to cost nothing.
        if (done % std::clamp<qint64>(total / 200, 1, 100) == 0 || done >= total)
            showRowProgress(*dialog, done);
        if (done >= total)
            dialog->hide();
        return !dialog->wasCanceled();
    };
}

Progress importProgress(QWidget *parent)
{
    return rowProgress(parent, QStringLiteral("正在导入……"), true);
}

void showImportCancelled(QWidget *parent)
{
    Messages::info(parent, QStringLiteral("导入已取消。"));
}

} // namespace orvalo
