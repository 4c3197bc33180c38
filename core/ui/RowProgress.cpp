#include "core/ui/RowProgress.h"

#include <QProgressDialog>
#include <limits>

namespace orvalo {

std::shared_ptr<QProgressDialog> makeRowProgress(QWidget *parent, const QString &label, qint64 total)
{
    // Owned by the row source, not by the window: the window may close before the source is dropped.
    auto dialog = std::make_shared<QProgressDialog>(label, QString(), 0,
                                                    int(std::min<qint64>(total, std::numeric_limits<int>::max())));
    dialog->setWindowTitle(parent ? parent->window()->windowTitle() : QString());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(500);
    dialog->setValue(0);
    return dialog;
}

void showRowProgress(QProgressDialog &dialog, qint64 done)
{
    // A modal progress dialog takes the pending events itself, so the screen stays drawn.
    dialog.setValue(int(std::min<qint64>(done, dialog.maximum())));
}

} // namespace orvalo
