/*
 * Edits an existing account in a dialog. The constructor fills the fields from the values the
 * caller hands in, and save writes them back under the id received at the same time. If validated
 * reports failure the dialog stays open with the input intact; otherwise a message appears, the
 * dialog closes and the caller's callback runs.
 */
#include "masterdata/TfrmA_M.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/LookupBox.h"

#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/Validated.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace orvalo {

TfrmA_M::TfrmA_M(TfrmDM &dm, qint64 id, const AccountInput &current, std::function<void()> onSaved, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_id(id), m_onSaved(std::move(onSaved))
{
    setWindowTitle(QStringLiteral("修改账户"));
    m_type = new QComboBox(this);
    makeLookupBox(m_type, dm, dm.DBComSAType(), QStringLiteral("theName"), QStringLiteral("SAType"));
    // The selection follows makeLookupBox, as findText searches the items the box already has. A
    // type missing from the list gives -1, meaning no selection.
    m_type->setCurrentIndex(m_type->findText(current.type));
    m_owner = new QComboBox(this);
    makeLookupBox(m_owner, dm, dm.DBComFamily(), QStringLiteral("FName"), QStringLiteral("SFamily"));
    m_owner->setCurrentIndex(m_owner->findText(current.owner));
    m_name = new QLineEdit(current.name, this);
    m_name->setMaxLength(20);
    m_remark = new QLineEdit(current.remark, this);
    m_remark->setMaxLength(50);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("账户分类："), m_type);
    form->addRow(QStringLiteral("家庭成员："), m_owner);
    form->addRow(QStringLiteral("账户名称："), m_name);
    form->addRow(QStringLiteral("备        注："), m_remark);
    form->addRow(dialogButtons(this, QStringLiteral("保存"), [this] { save(); }));
}

void TfrmA_M::save()
{
    // The last member, the amount, stays empty: this dialog has no field for it.
    const AccountInput input{listedName(m_type), listedName(m_owner), m_name->text().trimmed(),
                             m_remark->text(), {}};
    if (!validated(this, [&] { Accounts(m_dm).modify(m_id, input); },
                   {{QStringLiteral("theType"), m_type},
                    {QStringLiteral("FName"), m_owner},
                    {QStringLiteral("AName"), m_name}}))
        return;
    Messages::info(this, QStringLiteral("账户修改 保存成功！"));
    // accept hides the dialog but does not destroy it here, so m_onSaved can still be called
    // afterwards.
    accept();
    if (m_onSaved)
        m_onSaved();
}

} // namespace orvalo
