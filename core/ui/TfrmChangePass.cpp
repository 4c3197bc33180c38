/*
 * Asks for the old password and twice for the new one and passes all three to
 * Books::changePassword(); a refusal keeps the dialog open, while success closes it and ends the
 * program.
 */
#include "core/ui/TfrmChangePass.h"

#include "core/Books.h"
#include "core/ui/Messages.h"
#include "core/ui/PasswordEdit.h"
#include "core/ui/Validated.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace orvalo {

TfrmChangePass::TfrmChangePass(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("修改密码"));
    auto *form = new QFormLayout(this);
    oldPassword = new QLineEdit(this);
    newPassword = new QLineEdit(this);
    confirm = new QLineEdit(this);
    for (QLineEdit *edit : {oldPassword, newPassword, confirm})
        makePasswordEdit(edit);
    form->addRow(QStringLiteral("原  密  码："), oldPassword);
    form->addRow(QStringLiteral("新  密  码："), newPassword);
    form->addRow(QStringLiteral("确认密码："), confirm);
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setDefault(true);
    form->addRow(saveButton);
    connect(saveButton, &QPushButton::clicked, this, &TfrmChangePass::BitBtn1Click);
}

void TfrmChangePass::BitBtn1Click()
{
    // The two new entries are not compared here but handed over as typed. The map ties the refusal
    // keys "old" and "confirm" to their fields; the new password has no entry.
    if (!validated(this, [this] { Books(m_ctx.dm).changePassword(oldPassword->text(), newPassword->text(), confirm->text()); },
                 {{QStringLiteral("old"), oldPassword}, {QStringLiteral("confirm"), confirm}}))
        return;
    Messages::info(this, QStringLiteral("密码修改成功！请重新登录！"));
    accept();
    m_ctx.quit();
}

} // namespace orvalo
