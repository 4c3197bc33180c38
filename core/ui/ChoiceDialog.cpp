/*
 * Builds a modal-style question from a label, a list and two buttons; activating a list item
 * accepts just as the OK button does.
 */
#include "core/ui/ChoiceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

ChoiceDialog::ChoiceDialog(const QString &text, const QStringList &choices, QWidget *parent) : QDialog(parent)
{
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->addItems(choices);
    m_list->setCurrentRow(0);
    // Every choice in sight without scrolling (up to fifteen), and no empty room below them.
    const int rows = qMin(int(choices.size()), 15);
    // Three choices with rows 20 high and a frame of 1 give 3 * 20 + 2 + 4 = 66 pixels.
    m_list->setFixedHeight(rows * m_list->sizeHintForRow(0) + 2 * m_list->frameWidth() + 4);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    m_list->setFocus();
}

// The row stays current after a cancel too, so check the dialog's result first. An empty list
// gives -1.
int ChoiceDialog::chosen() const
{
    return m_list->currentRow();
}

} // namespace orvalo
