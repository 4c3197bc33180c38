/*
 * Fills the account fields from a ListFrame's current row and turns the frame's buttons into
 * create, cancel and delete actions on Accounts. After attach, the frame's mode decides who owns
 * the fields: in Browse showRow overwrites them, in New they belong to the user until save or
 * cancel. save and remove run their Accounts calls inside validated and touch the frame only when
 * that succeeds. Existing accounts are not modified here, so attach connects no modify button.
 */
#include "masterdata/AccountPanel.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/LookupBox.h"
#include "core/ui/Messages.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/Validated.h"
#include "masterdata/logic/Accounts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvalo {

AccountPanel::AccountPanel(TfrmDM &dm, bool wizardStep, QWidget *parent)
    : QGroupBox(QStringLiteral("账户信息"), parent), m_dm(dm), m_wizard(wizardStep)
{
    m_type = new QComboBox(this);
    makeLookupBox(m_type, dm, dm.DBComSAType(), QStringLiteral("theName"), QStringLiteral("SAType"));
    m_owner = new QComboBox(this);
    makeLookupBox(m_owner, dm, dm.DBComFamily(), QStringLiteral("FName"), QStringLiteral("SFamily"));
    m_name = new QLineEdit(this);
    m_name->setMaxLength(20);
    m_amount = new QLineEdit(this);
    m_remark = new QLineEdit(this);
    m_remark->setMaxLength(50);
    auto *grid = new QGridLayout(this);
    // Puts one field on each grid row: label in column 0, field in column 1, help text in column
    // 2. Row 4 passes an empty help text and so gets no third widget.
    auto row = [&](int r, const QString &label, QWidget *field, const QString &help) {
        grid->addWidget(new QLabel(label, this), r, 0);
        grid->addWidget(field, r, 1);
        if (!help.isEmpty())
            grid->addWidget(new QLabel(help, this), r, 2);
    };
    row(0, QStringLiteral("账户分类："), m_type, QStringLiteral("注意：一定要选择账户分类"));
    row(1, QStringLiteral("家庭成员："), m_owner, QStringLiteral("该账户的所属人"));
    row(2, QStringLiteral("账户名称："), m_name, QStringLiteral("例如 现金：我的现金 老公的现金；银行卡：我的农行卡"));
    row(3, wizardStep ? QStringLiteral("初始金额：") : QStringLiteral("账户余额："), m_amount,
        QStringLiteral("该账户的实际金额，可以录入负数"));
    row(4, QStringLiteral("备        注："), m_remark, {});
    setTabOrder(m_type, m_owner);
    setTabOrder(m_owner, m_name);
    setTabOrder(m_name, m_amount);
    setTabOrder(m_amount, m_remark);
}

void AccountPanel::attach(ListFrame *frame)
{
    m_frame = frame;
    connect(frame, &ListFrame::currentRowChanged, this, &AccountPanel::showRow);
    // The frame must own these four buttons, as the pointers go straight to connect.
    connect(frame->button(ListFrame::Add), &QPushButton::clicked, this, &AccountPanel::startNew);
    connect(frame->button(ListFrame::SaveNew), &QPushButton::clicked, this, &AccountPanel::save);
    connect(frame->button(ListFrame::Cancel), &QPushButton::clicked, this, &AccountPanel::cancel);
    connect(frame->button(ListFrame::Remove), &QPushButton::clicked, this, &AccountPanel::remove);
    // The frame may already stand on a row before the signal is connected, so the fields are
    // filled once by hand.
    showRow();
}

void AccountPanel::showRow()
{
    // While a new account is being typed, a row change must not overwrite the input. The null test
    // covers the time before attach.
    if (!m_frame || m_frame->mode() != ListFrame::Mode::Browse)
        return;
    // findText returns -1 for a text the list does not hold, which leaves the box without a
    // selection.
    m_type->setCurrentIndex(m_type->findText(m_frame->text(QStringLiteral("theType"))));
    m_owner->setCurrentIndex(m_owner->findText(m_frame->text(QStringLiteral("FName"))));
    m_name->setText(m_frame->text(QStringLiteral("AName")));
    m_amount->setText(m_frame->text(QStringLiteral("AMoney")));
    m_remark->setText(m_frame->text(QStringLiteral("Remark")));
}

void AccountPanel::startNew()
{
    // The mode changes before the fields are cleared, so showRow can no longer refill them.
    m_frame->setMode(ListFrame::Mode::New);
    m_type->setCurrentIndex(-1);
    m_owner->setCurrentIndex(-1);
    m_name->clear();
    m_remark->clear();
    // The wizard step offers 0 as the starting amount; the account window leaves the field empty
    // for the user to fill.
    m_amount->setText(m_wizard ? QStringLiteral("0") : QString());
    m_type->setFocus();
    Q_EMIT entering();
}

void AccountPanel::save()
{
    const AccountInput input{listedName(m_type), listedName(m_owner), m_name->text().trimmed(), m_remark->text(),
                             m_amount->text().trimmed()};
    // create sets this inside the lambda, and reload receives it after a successful save.
    qint64 id = 0;
    const QString label = m_wizard ? QStringLiteral("初始金额") : QStringLiteral("账户余额");
    if (!validated(this, [&] { id = Accounts(m_dm).create(input, label); },
                   {{QStringLiteral("theType"), m_type},
                    {QStringLiteral("FName"), m_owner},
                    {QStringLiteral("AName"), m_name},
                    {QStringLiteral("AMoney"), m_amount}}))
        return;
    // Browse has to come before the reload, because showRow ignores row changes in any other mode.
    m_frame->setMode(ListFrame::Mode::Browse);
    m_frame->reload(id);
    Q_EMIT changed();
    Q_EMIT backToBrowse();
}

void AccountPanel::cancel()
{
    m_frame->setMode(ListFrame::Mode::Browse);
    showRow();
    Q_EMIT backToBrowse();
}

void AccountPanel::remove()
{
    if (!m_frame->hasRow())
        return;
    const qint64 id = m_frame->currentId();
    // The balance comes from the model's raw units, not the displayed text, so the zero test does
    // not depend on formatting.
    const Money balance = Money::fromUnits(m_frame->model()->raw(m_frame->currentRow(), QStringLiteral("AMoney")).toLongLong());
    // Outside the wizard a balance of 5 or -5 ends here, before the user is asked anything. The
    // wizard skips this test and deletes through removeAnyway.
    if (!m_wizard && !balance.isZero()) {
        Messages::info(this, Accounts::nonZeroBalanceMessage());
        return;
    }
    if (!Messages::ask(this, QStringLiteral("确认要删除吗？该删除将不可恢复！"), QStringLiteral("删除")))
        return;
    const bool ok = validated(this, [&] {
        if (m_wizard)
            Accounts(m_dm).removeAnyway(id);
        else
            Accounts(m_dm).remove(id);
    });
    if (ok) {
        m_frame->reload();
        Q_EMIT changed();
    }
}

} // namespace orvalo
