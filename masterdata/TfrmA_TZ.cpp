/*
 * Shows an account's present values read-only and takes one new figure, the real balance. save
 * passes that text to Accounts::adjust with the id given to the constructor. A failure leaves the
 * dialog open for another try, while success shows a message, runs the caller's callback and
 * closes.
 */
#include "masterdata/TfrmA_TZ.h"
#include "core/ui/DialogButtons.h"

#include "core/ui/Messages.h"
#include "core/ui/Validated.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace orvalo {

TfrmA_TZ::TfrmA_TZ(TfrmDM &dm, qint64 id, const AccountInput &current, std::function<void()> onSaved, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_id(id), m_onSaved(std::move(onSaved))
{
    setWindowTitle(QStringLiteral("调整账户余额"));
    auto *old = new QGroupBox(QStringLiteral("原账户信息"), this);
    auto *oldForm = new QFormLayout(old);
    const QString labels[] = {QStringLiteral("账户分类："), QStringLiteral("家庭成员："), QStringLiteral("账户名称："),
                              QStringLiteral("账户余额："), QStringLiteral("备        注：")};
    // Runs parallel to labels: index 3, for example, pairs the balance label with amountText. A
    // new line needs an entry in both arrays and a higher loop limit.
    const QString values[] = {current.type, current.owner, current.name, current.amountText, current.remark};
    for (int i = 0; i < 5; ++i) {
        auto *shown = new QLineEdit(values[i], old);
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::ClickFocus); // the dialog starts on the new balance
        oldForm->addRow(labels[i], shown);
    }
    auto *adjust = new QGroupBox(QStringLiteral("调整账户余额"), this);
    m_real = new QLineEdit(adjust);
    m_real->setMaxLength(10);
    // The pattern limits which characters can be typed, not their order, and it also accepts an
    // empty field. The text itself goes to adjust unconverted.
    m_real->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), m_real));
    auto *adjustForm = new QFormLayout(adjust);
    adjustForm->addRow(QStringLiteral("实际余额："), m_real);
    auto *buttons = dialogButtons(this, QStringLiteral("保存"), [this] { save(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(old);
    layout->addWidget(adjust);
    layout->addLayout(buttons);
}

void TfrmA_TZ::save()
{
    if (!validated(this, [this] { Accounts(m_dm).adjust(m_id, m_real->text().trimmed()); },
                   {{QStringLiteral("real"), m_real}}))
        return;
    Messages::info(this, QStringLiteral("恭喜！恭喜！ 调整账户余额 保存成功！"));
    // The callback runs before accept, so the caller's list is refreshed while the dialog is still
    // open.
    if (m_onSaved)
        m_onSaved();
    accept();
}

} // namespace orvalo
