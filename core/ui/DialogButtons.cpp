/*
 * Builds a button row whose action button runs the callback and leaves closing the dialog to it.
 */
#include "core/ui/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace orvalo {

QHBoxLayout *dialogButtons(QDialog *dialog, const QString &action, const std::function<void()> &onAction)
{
    auto *go = new QPushButton(action, dialog);
    go->setDefault(true);
    auto *quit = new QPushButton(QStringLiteral("退出"), dialog);
    QObject::connect(go, &QPushButton::clicked, dialog, onAction);
    QObject::connect(quit, &QPushButton::clicked, dialog, &QDialog::reject);
    // The row has no parent yet: the caller must add it to a layout. The buttons already belong to
    // the dialog.
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(go);
    row->addWidget(quit);
    return row;
}

} // namespace orvalo
