/*
 * Edits a book's default names and its display and reminder switches. Everything runs on index:
 * the tables of member pointers tie box i and switch i to a field of DefaultItems, and the
 * constructor and save walk the same tables in opposite directions. The constructor loads the
 * stored settings if there are any; save gathers all widgets into a fresh DefaultItems and writes
 * it in one call.
 */
#include "masterdata/TfrmMRX.h"
#include "core/ui/DialogButtons.h"

#include "core/TfrmDM.h"
#include "core/ui/LookupBox.h"
#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "masterdata/logic/BookSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

namespace {

using Names = QString DefaultItems::*;
using Flag = bool DefaultItems::*;

// The order must match the enum Name and the models, labels and columns arrays in the constructor.
// Index 2, for example, is Income in the enum, IName here and the income list among the models. A
// mismatch would store a choice in the wrong field without any compile error.
const Names NameFields[TfrmMRX::NameCount] = {&DefaultItems::FName, &DefaultItems::AName, &DefaultItems::IName,
                                              &DefaultItems::OName, &DefaultItems::TName, &DefaultItems::PName};
// Runs parallel to flagCaptions, and the position also decides the group: the first six go to the
// display box, the last two to the reminders.
const Flag FlagFields[TfrmMRX::FlagCount] = {&DefaultItems::D_I, &DefaultItems::D_O, &DefaultItems::D_C,
                                             &DefaultItems::D_B, &DefaultItems::D_D, &DefaultItems::D_T,
                                             &DefaultItems::TX_M, &DefaultItems::TX_T};

} // namespace

TfrmMRX::TfrmMRX(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    const QString book = ctx.values.CurrentBook;
    setWindowTitle(book + QStringLiteral(" 默认项设置"));
    QStringListModel *models[NameCount] = {ctx.dm.DBComFamily(), ctx.dm.DBComAccount(), ctx.dm.DBComInType(),
                                          ctx.dm.DBComOutType(), ctx.dm.DBComTZType(), ctx.dm.DBComPType()};
    const char *labels[NameCount] = {"家庭成员：", "账户名称：", "收入类别：", "支出类别：", "投资类别：", "往来人员："};
    auto *names = new QGroupBox(book + QStringLiteral(" 默认项设置"), this);
    auto *grid = new QGridLayout(names);
    const std::pair<const char *, const char *> columns[NameCount] = {
        {"FName", "SFamily"}, {"AName", "SAccount"}, {"IName", "InD"}, {"OName", "OutD"}, {"TName", "TD"}, {"PName", "PD"}};
    // Each pass builds one row: label, lookup box and the 空 box that makes save store an empty
    // name.
    for (int i = 0; i < NameCount; ++i) {
        m_boxes[i] = new QComboBox(names);
        makeLookupBox(m_boxes[i], ctx.dm, models[i], QLatin1String(columns[i].first), QLatin1String(columns[i].second));
        m_empty[i] = new QCheckBox(QStringLiteral("空"), names);
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), names), i, 0);
        grid->addWidget(m_boxes[i], i, 1);
        grid->addWidget(m_empty[i], i, 2);
    }
    const char *flagCaptions[FlagCount] = {"只显示本月收入", "只显示本月支出", "只显示本月转账", "只显示未还债务",
                                           "只显示未收债权", "只显示未收投资", "打开软件播放计划提醒音乐", "弹出今日计划"};
    auto *display = new QGroupBox(QStringLiteral("显示设置"), this);
    auto *displayLayout = new QGridLayout(display);
    auto *reminders = new QGroupBox(book + QStringLiteral(" 计划提醒设置"), this);
    auto *reminderLayout = new QHBoxLayout(reminders);
    reminderLayout->addWidget(new QLabel(QStringLiteral("计划提醒："), reminders));
    for (int i = 0; i < FlagCount; ++i) {
        QWidget *owner = i < 6 ? display : reminders;
        m_flags[i] = new QCheckBox(QString::fromUtf8(flagCaptions[i]), owner);
        // Two switches per row: i = 3 lands in row 1, column 1, and i = 5 in row 2, column 1.
        if (i < 6)
            displayLayout->addWidget(m_flags[i], i / 2, i % 2);
        else
            reminderLayout->addWidget(m_flags[i]);
    }
    // Without stored settings the switches stay unticked. This block runs after both loops because
    // it needs the widgets they create.
    if (const auto stored = BookSettings::defaultItems(ctx.dm)) {
        // A stored name no longer in its list gives index -1, so that box shows no selection. The
        // 空 boxes are not set from the stored data.
        for (int i = 0; i < NameCount; ++i)
            m_boxes[i]->setCurrentIndex(m_boxes[i]->findText((*stored).*NameFields[i]));
        for (int i = 0; i < FlagCount; ++i)
            m_flags[i]->setChecked((*stored).*FlagFields[i]);
    }
    auto *buttons = dialogButtons(this, QStringLiteral("保存"), [this] { save(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(names);
    layout->addWidget(display);
    layout->addWidget(reminders);
    layout->addLayout(buttons);
}

void TfrmMRX::save()
{
    DefaultItems items;
    // A ticked 空 box wins over whatever its lookup box shows.
    for (int i = 0; i < NameCount; ++i)
        items.*NameFields[i] = m_empty[i]->isChecked() ? QString() : listedName(m_boxes[i]);
    for (int i = 0; i < FlagCount; ++i)
        items.*FlagFields[i] = m_flags[i]->isChecked();
    // No field list is passed here, unlike in the other dialogs; on failure the dialog stays open
    // with its choices.
    if (!validated(this, [&] { BookSettings::saveDefaultItems(m_ctx.dm, items); }))
        return;
    Messages::info(this, windowTitle() + QStringLiteral(" 保存成功！"));
    accept();
}

} // namespace orvalo
