/*
 * Lets the user pick the two sort orders of the open book from radio buttons and stores them
 * through BookSettings. The stored numbers double as button ids: the constructor checks the
 * buttons that match them, and save() reads the checked ids back. After a successful save the
 * dialog closes and the program is asked to quit.
 */
#include "masterdata/TfrmSZ_PX.h"
#include "core/ui/DialogButtons.h"

#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "masterdata/logic/BookSettings.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvalo {

namespace {

// Adds a titled box of radio buttons to the layout and returns their group, which the parent owns.
QButtonGroup *choices(QWidget *parent, QVBoxLayout *layout, const QString &title, const QStringList &captions, int checked)
{
    auto *box = new QGroupBox(title, parent);
    auto *boxLayout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(parent);
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions[i], box);
        // Ids count from 1 in caption order, so a stored 5 checks the fifth caption, "不排序". Moving
        // or inserting a caption would change the meaning of orders already saved.
        group->addButton(button, i + 1);
        boxLayout->addWidget(button);
    }
    // A number without a button, such as 0, leaves the group with nothing checked.
    if (QAbstractButton *button = group->button(checked))
        button->setChecked(true);
    layout->addWidget(box);
    return group;
}

} // namespace

TfrmSZ_PX::TfrmSZ_PX(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(ctx.values.CurrentBook + QStringLiteral(" 排序设置"));
    const auto orders = BookSettings::sortOrders(ctx.dm);
    auto *layout = new QVBoxLayout(this);
    m_list = choices(this, layout, QStringLiteral("下拉选择排序设置"),
                     {QStringLiteral("按记账次数升序"), QStringLiteral("按名称升序"), QStringLiteral("按记账次数降序"),
                      QStringLiteral("按名称降序"), QStringLiteral("不排序")},
                     orders.listOrder);
    m_entry = choices(this, layout, QStringLiteral("记账列表排序设置"),
                      {QStringLiteral("按顺序升序"), QStringLiteral("按日期升序"), QStringLiteral("按顺序降序"),
                       QStringLiteral("按日期降序")},
                      orders.entryOrder);
    layout->addLayout(dialogButtons(this, QStringLiteral("保存"), [this] { save(); }));
}

void TfrmSZ_PX::save()
{
    const BookSettings::SortOrders orders{m_list->checkedId(), m_entry->checkedId()};
    if (!validated(this, [&] { BookSettings::saveSortOrders(m_ctx.dm, orders); }))
        return;
    Messages::info(this, windowTitle() + QStringLiteral(" 保存成功，请重新打开Orvalo！"));
    accept();
    // Comes last, after the message has been read and the dialog accepted; the quit function may
    // be unset.
    if (m_ctx.quit)
        m_ctx.quit();
}

} // namespace orvalo
