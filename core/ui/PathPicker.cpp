/*
 * Builds a path field under its label, with a button that runs the owner's choose callback and
 * writes its result into the field.
 */
#include "core/ui/PathPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

PathPicker::PathPicker(const QString &label, QWidget *parent) : QGroupBox(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(label, this));
    auto *row = new QHBoxLayout;
    path = new QLineEdit(this);
    chooseButton = new QPushButton(QStringLiteral("选择路径"), this);
    row->addWidget(path);
    row->addWidget(chooseButton);
    layout->addLayout(row);
    connect(chooseButton, &QPushButton::clicked, this, [this] {
        // Without a chooser the button does nothing; calling an empty std::function would throw.
        if (choose)
            path->setText(choose());
    });
}

} // namespace orvalo
