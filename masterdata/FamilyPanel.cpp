/*
 * Shows one family member and edits it in place, driven by a ListFrame's buttons and mode. showRow
 * fills the fields only in Browse; startNew and startModify leave Browse, swap the read-only
 * birthday text for the date picker and hand the fields to the user. save and cancel undo that
 * swap and return to Browse. A single save serves both save buttons and picks create or modify
 * from the frame's mode.
 */
#include "masterdata/FamilyPanel.h"

#include "core/TfrmDM.h"
#include "core/ui/DatePicker.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Validated.h"
#include "masterdata/logic/FamilyMembers.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace orvalo {

FamilyPanel::FamilyPanel(TfrmDM &dm, QWidget *parent)
    : QGroupBox(QStringLiteral("家庭成员信息"), parent), m_dm(dm)
{
    m_name = new QLineEdit(this);
    m_name->setMaxLength(20);
    m_relation = new QLineEdit(this);
    m_birthday = new QLineEdit(this);
    m_birthday->setReadOnly(true);
    m_picker = makeDatePicker(QDate(1980, 1, 1), this);
    m_remark = new QLineEdit(this);
    // The birthday text and the picker share one form row; setEditing shows one of them at a time.
    auto *birthday = new QWidget(this);
    auto *stack = new QHBoxLayout(birthday);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_birthday);
    stack->addWidget(m_picker);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("姓名："), m_name);
    form->addRow(QStringLiteral("关系："), m_relation);
    form->addRow(QStringLiteral("生日："), birthday);
    form->addRow(QStringLiteral("备注："), m_remark);
    setTabOrder(m_name, m_relation);
    setTabOrder(m_relation, m_picker);
    setTabOrder(m_picker, m_remark);
    setEditing(false);
}

void FamilyPanel::attach(ListFrame *frame)
{
    m_frame = frame;
    connect(frame, &ListFrame::currentRowChanged, this, &FamilyPanel::showRow);
    // The frame may return null for a button it was built without; such a button is skipped.
    auto on = [&](ListFrame::Button b, void (FamilyPanel::*slot)()) {
        if (QPushButton *button = frame->button(b))
            connect(button, &QPushButton::clicked, this, slot);
    };
    on(ListFrame::Add, &FamilyPanel::startNew);
    on(ListFrame::Modify, &FamilyPanel::startModify);
    on(ListFrame::SaveNew, &FamilyPanel::save);
    on(ListFrame::SaveModify, &FamilyPanel::save);
    on(ListFrame::Cancel, &FamilyPanel::cancel);
    on(ListFrame::Remove, &FamilyPanel::remove);
    showRow();
}

void FamilyPanel::setEditing(bool editing)
{
    m_birthday->setVisible(!editing);
    m_picker->setVisible(editing);
}

void FamilyPanel::showRow()
{
    if (!m_frame || m_frame->mode() != ListFrame::Mode::Browse)
        return;
    m_name->setText(m_frame->text(QStringLiteral("FName")));
    m_relation->setText(m_frame->text(QStringLiteral("theGX")));
    m_birthday->setText(m_frame->text(QStringLiteral("BirDate")));
    m_remark->setText(m_frame->text(QStringLiteral("Remark")));
}

void FamilyPanel::startNew()
{
    m_frame->setMode(ListFrame::Mode::New);
    for (QLineEdit *edit : {m_name, m_relation, m_birthday, m_remark})
        edit->clear();
    setEditing(true);
    m_name->setFocus();
    Q_EMIT entering();
}

void FamilyPanel::startModify()
{
    // An empty FName is taken to mean there is nothing to modify, so the frame stays in its mode.
    if (m_frame->text(QStringLiteral("FName")).isEmpty())
        return;
    m_frame->setMode(ListFrame::Mode::Modify);
    // A row without a birthday leaves the picker where it was.
    const QDate stored = QDate::fromString(m_birthday->text(), QStringLiteral("yyyy-MM-dd"));
    // The date is parsed back from the text showRow put in m_birthday; an empty text gives an
    // invalid date and fails this test.
    if (stored.isValid())
        m_picker->setDate(stored);
    setEditing(true);
    m_name->setFocus();
}

void FamilyPanel::save()
{
    // The birthday is read from the picker, because m_birthday is hidden and not updated while
    // editing.
    const MemberInput input{m_name->text().trimmed(), m_relation->text(),
                            m_picker->date().toString(QStringLiteral("yyyy-MM-dd")), m_remark->text()};
    // The mode and the current id are read before anything below changes the frame. A new member
    // starts with id 0, which create replaces.
    const bool isNew = m_frame->mode() == ListFrame::Mode::New;
    qint64 id = isNew ? 0 : m_frame->currentId();
    const bool ok = validated(this, [&] {
        FamilyMembers members(m_dm);
        if (isNew)
            id = members.create(input);
        else
            members.modify(id, input);
    }, {{QStringLiteral("FName"), m_name}});
    if (!ok)
        return;
    setEditing(false);
    // The mode goes back before the reload, since showRow would ignore a row change in New or
    // Modify.
    m_frame->setMode(ListFrame::Mode::Browse);
    m_frame->reload(id);
    Q_EMIT backToBrowse();
}

void FamilyPanel::cancel()
{
    setEditing(false);
    // Only in Browse does showRow write the fields, so this order is what restores the row's
    // stored values over the abandoned input.
    m_frame->setMode(ListFrame::Mode::Browse);
    showRow();
    Q_EMIT backToBrowse();
}

void FamilyPanel::remove()
{
    // The frame supplies the id of the row; the panel adds only the call that deletes that member.
    m_frame->removeCurrent([this](qint64 id) { FamilyMembers(m_dm).remove(id); });
}

} // namespace orvalo
