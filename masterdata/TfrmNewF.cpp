/*
 * Lays out a dialog for entering family members through a FamilyPanel, with the stored rows in a
 * ListFrame. The next button follows the panel's signals, and next() requires at least one row
 * before it opens the account dialog on top of this one. The completion callback is not called
 * here but handed on to that dialog.
 */
#include "masterdata/TfrmNewF.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Messages.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "masterdata/FamilyPanel.h"
#include "masterdata/TfrmNewA.h"
#include "masterdata/logic/MasterListQueries.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

TfrmNewF::TfrmNewF(WindowContext &ctx, std::function<void()> onFinished, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_onFinished(std::move(onFinished))
{
    setWindowTitle(QStringLiteral("家庭成员管理"));
    m_panel = new FamilyPanel(ctx.dm, this);
    ListQuery query = MasterListQueries::members(ctx.dm);
    // Hides the quick code column in this local copy of the query. It has to happen before the
    // model is built from the copy.
    query.columns[query.columnIndex(QStringLiteral("thePY"))].hidden = true;
    auto *model = new PagedTableModel(ctx.dm.db(), query, this);
    m_frame = new ListFrame(model, m_panel,
                            {QStringLiteral("新增"), {}, QStringLiteral("保存"), {}, QStringLiteral("取消"),
                             QStringLiteral("删除"), {}},
                            this);
    m_panel->attach(m_frame);
    m_frame->makeSaveDefault();
    m_next = new QPushButton(QStringLiteral("下一步"), this);
    // Stays disabled until the panel first reports backToBrowse, so the user has to start with an
    // entry.
    m_next->setEnabled(false);
    m_frame->buttonBar()->addWidget(m_next);
    connect(m_panel, &FamilyPanel::entering, this, [this] { m_next->setEnabled(false); });
    connect(m_panel, &FamilyPanel::backToBrowse, this, [this] { m_next->setEnabled(true); });
    connect(m_next, &QPushButton::clicked, this, &TfrmNewF::next);

    auto *group = new QGroupBox(QStringLiteral("家庭成员管理  至少新增一个家庭成员"), this);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_frame);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("单击 新增 按钮，录入 家庭成员 信息后，单击 保存 按钮。"), this));
    layout->addWidget(group);
    resize(640, 520);
}

void TfrmNewF::next()
{
    // backToBrowse enables the button without looking at the rows, so the list can still be empty
    // here.
    if (m_frame->model()->total() == 0) {
        Messages::info(this, QStringLiteral("至少新增一个家庭成员！"));
        return;
    }
    // exec() blocks until the account dialog closes, so it can live on the stack. It gets its own
    // copy of the callback, which therefore runs while this dialog is still open.
    TfrmNewA accounts(m_ctx, m_onFinished, this);
    accounts.exec();
    accept();
}

} // namespace orvalo
