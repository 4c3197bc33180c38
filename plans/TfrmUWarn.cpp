/*
 * Builds the reminder settings page: a group of inputs and a paged list, driven by the list
 * frame's buttons and popup items. In Browse mode the selected row is copied into the inputs; New
 * mode leaves them to the user until save or cancel brings Browse back. Writes go through
 * Reminders, and the list is reloaded after a successful save, state change or edit. An existing
 * row is edited in the separate TfrmUWarn_M dialog, never in the inputs here.
 */
#include "plans/TfrmUWarn.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/LookupBox.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "plans/ReminderFields.h"
#include "plans/TfrmUWarn_M.h"
#include "plans/logic/ReminderKind.h"
#include "plans/logic/Reminders.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmUWarn::TfrmUWarn(WindowContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("提醒设置"));
    m_group = new QGroupBox(QStringLiteral("提醒信息"), this);
    m_amount = new QLineEdit(m_group);
    ReminderFields::makeAmountEdit(m_amount);
    m_hint = new QLineEdit(m_group);
    ReminderFields::makeHintEdit(m_hint);
    m_member = new QComboBox(m_group);
    makeLookupBox(m_member, ctx.dm, ctx.dm.DBComFamily(), QStringLiteral("FName"), QStringLiteral("SFamily"));
    m_kinds = new QButtonGroup(this);
    auto *kindRow = new QHBoxLayout;
    // The button texts are the kind names themselves, which is what lets kind() read the choice
    // back from the checked button. If no kind were named 支出, nothing would start checked and
    // kind() would return an empty string.
    for (const ReminderKind &k : ReminderKind::all()) {
        auto *radio = new QRadioButton(k.name(), m_group);
        m_kinds->addButton(radio);
        kindRow->addWidget(radio);
        radio->setChecked(k.name() == QStringLiteral("支出"));
    }
    auto *form = new QFormLayout(m_group);
    form->addRow(QStringLiteral("提醒金额："), m_amount);
    form->addRow(QStringLiteral("提醒提示："), m_hint);
    form->addRow(QStringLiteral("家庭成员："), m_member);
    form->addRow(QStringLiteral("提醒类别："), kindRow);
    form->addRow(ReminderFields::note(m_group));

    auto *model = new PagedTableModel(ctx.dm.db(), Reminders::list(ctx.dm), this);
    m_frame = new ListFrame(model, m_group,
                            {QStringLiteral("新增（&N）"), QString(), QStringLiteral("保存（&S）"), QString(),
                             QStringLiteral("取消（&C）"), QStringLiteral("删除（&D）"), QStringLiteral("退出（&X）")},
                            this);
    connect(m_frame, &ListFrame::currentRowChanged, this, &TfrmUWarn::showRow);
    connect(m_frame->button(ListFrame::Add), &QPushButton::clicked, this, &TfrmUWarn::startNew);
    connect(m_frame->button(ListFrame::SaveNew), &QPushButton::clicked, this, &TfrmUWarn::save);
    connect(m_frame->button(ListFrame::Cancel), &QPushButton::clicked, this, &TfrmUWarn::cancel);
    connect(m_frame->button(ListFrame::Remove), &QPushButton::clicked, this, &TfrmUWarn::remove);
    connect(m_frame->button(ListFrame::Close), &QPushButton::clicked, this, &QWidget::close);
    m_frame->addPopupItem(QStringLiteral("启用 &S"), [this] { setState(true); });
    m_frame->addPopupItem(QStringLiteral("停用 &E"), [this] { setState(false); });
    m_frame->popup()->addSeparator();
    m_frame->addPopupItem(QStringLiteral("修改 &M"), [this] { modify(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    // The signal was connected only after the frame was built, so a row selected during its
    // construction would not have reached the inputs; this call fills them.
    showRow();
}

void TfrmUWarn::myRef()
{
    m_frame->reload();
}

QString TfrmUWarn::kind() const
{
    QAbstractButton *checked = m_kinds->checkedButton();
    return checked ? checked->text() : QString();
}

void TfrmUWarn::showRow()
{
    // While a new reminder is being typed, a row change must not overwrite the inputs.
    if (m_frame->mode() != ListFrame::Mode::Browse)
        return;
    m_amount->setText(m_frame->text(QStringLiteral("WMoney")));
    m_hint->setText(m_frame->text(QStringLiteral("Remark")));
    // findText gives -1 for a name the box does not hold, which clears the selection instead of
    // leaving the previous row's member.
    m_member->setCurrentIndex(m_member->findText(m_frame->text(QStringLiteral("FName"))));
}

void TfrmUWarn::startNew()
{
    // The mode changes first, so a row change from here on is ignored by showRow() and the cleared
    // inputs stay cleared.
    m_frame->setMode(ListFrame::Mode::New);
    m_amount->clear();
    m_hint->clear();
    m_member->setCurrentIndex(-1);
    m_amount->setFocus();
}

void TfrmUWarn::save()
{
    const ReminderInput input{kind(), listedName(m_member), m_amount->text(), m_hint->text()};
    qint64 id = 0;
    // On refusal the method returns before the mode changes, so the typed values stay for
    // correction.
    if (!validated(this, [&] { id = Reminders(m_ctx.dm).create(input); },
                   {{QStringLiteral("FName"), m_member},
                    {QStringLiteral("WMoney"), m_amount},
                    {QStringLiteral("Remark"), m_hint}}))
        return;
    // Browse must be back before the reload, or showRow() would ignore the row change that the
    // reload may cause.
    m_frame->setMode(ListFrame::Mode::Browse);
    m_frame->reload(id);
}

void TfrmUWarn::cancel()
{
    // showRow() returns at once in any other mode, so the mode has to be set first.
    m_frame->setMode(ListFrame::Mode::Browse);
    showRow();
}

void TfrmUWarn::remove()
{
    m_frame->removeCurrent([this](qint64 id) { Reminders(m_ctx.dm).remove(id); });
}

void TfrmUWarn::setState(bool enabled)
{
    const qint64 id = m_frame->currentId();
    if (validated(this, [&] { Reminders(m_ctx.dm).setEnabled(id, enabled); }))
        myRef();
}

void TfrmUWarn::modify()
{
    // The dialog works on a copy of the texts the list shows; only the ID ties it to the stored
    // row.
    const ReminderRow row{m_frame->currentId(), m_frame->text(QStringLiteral("theType")),
                          m_frame->text(QStringLiteral("FName")), m_frame->text(QStringLiteral("WMoney")),
                          m_frame->text(QStringLiteral("Remark")).trimmed()};
    TfrmUWarn_M dialog(m_ctx.dm, row, this);
    if (dialog.exec() == QDialog::Accepted)
        myRef();
}

} // namespace orvalo
