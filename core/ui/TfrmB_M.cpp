/*
 * Takes a new name for a book and passes it with the old one to Books::rename(); a refusal leaves
 * the dialog open, while success is reported and ends both dialog and program.
 */
#include "core/ui/TfrmB_M.h"

#include "core/Books.h"
#include "core/ui/Messages.h"
#include "core/ui/PasswordEdit.h"
#include "core/ui/Validated.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmB_M::TfrmB_M(WindowContext &ctx, const QString &oldName, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_oldName(oldName)
{
    setWindowTitle(oldName + QStringLiteral(" 修改"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("账簿名称："), this));
    name = new QLineEdit(oldName, this);
    name->setMaxLength(20);
    row->addWidget(name);
    layout->addLayout(row);
    modifyButton = new QPushButton(QStringLiteral("修改"), this);
    modifyButton->setDefault(true);
    layout->addWidget(modifyButton, 0, Qt::AlignRight);
    connect(modifyButton, &QPushButton::clicked, this, &TfrmB_M::BitBtn1Click);
}

void TfrmB_M::BitBtn1Click()
{
    // The old name comes from m_oldName, since the edit field starts with it and is then changed;
    // the map ties the refusal key "name" to the field.
    if (!validated(this, [this] { Books(m_ctx.dm).rename(m_oldName, name->text()); },
                 {{QStringLiteral("name"), name}}))
        return;
    Messages::info(this, QStringLiteral("账簿名称 修改成功，请重新打开 Orvalo ！"));
    accept();
    m_ctx.quit();
}

} // namespace orvalo
