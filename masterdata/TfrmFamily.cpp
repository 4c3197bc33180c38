/*
 * Joins the paged member list, its ListFrame and a FamilyPanel into one window. The panel handles
 * adding, modifying and deleting; this class adds the popup menu, the jump to a member's log and
 * the close button. Ref reloads the list after the popup dialog has saved.
 */
#include "masterdata/TfrmFamily.h"

#include "reports/TfrmPage3.h"

#include <QTableView>

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "masterdata/FamilyPanel.h"
#include "masterdata/TfrmPY.h"
#include "masterdata/logic/MasterListQueries.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmFamily::TfrmFamily(WindowContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("家庭成员管理"));
    m_panel = new FamilyPanel(ctx.dm, this);
    auto *model = new PagedTableModel(ctx.dm.db(), MasterListQueries::members(ctx.dm), this);
    // The save caption appears twice because the frame has separate buttons for saving a new row
    // and a modified one; the panel connects both to the same method.
    m_frame = new ListFrame(model, m_panel,
                            {QStringLiteral("新增（&N）"), QStringLiteral("修改（&M）"), QStringLiteral("保存（&S）"),
                             QStringLiteral("保存（&S）"), QStringLiteral("取消（&C）"), QStringLiteral("删除（&D）"),
                             QStringLiteral("退出（&X）")},
                            this);
    m_frame->setTitleSorting(true);
    // Must follow the creation of the frame, whose buttons and current row attach uses at once.
    m_panel->attach(m_frame);
    connect(m_frame->button(ListFrame::Close), &QPushButton::clicked, this, &QWidget::close);
    m_frame->addPopupItem(QStringLiteral("修改拼音码 &P"), [this] {
        // The dialog gets copies of the id and texts taken now, and its callback reloads the list
        // through this window, which is also its parent.
        TfrmPY dialog(m_ctx.dm, QStringLiteral("SFamily"), m_frame->currentId(), m_frame->text(QStringLiteral("thePY")),
                      m_frame->text(QStringLiteral("FName")) + QStringLiteral(" 拼音码 修改"), [this] { Ref(); }, this);
        dialog.exec();
    });
    // The log replaces this window, so the member is taken before it opens.
    auto showLog = [this] {
        if (m_frame->hasRow())
            TfrmPage3::openForMember(m_ctx, m_frame->text(QStringLiteral("FName")));
    };
    m_frame->addPopupItem(QStringLiteral("查看流动记录 &V"), showLog);
    // A double click and the menu item share one lambda, so both do nothing when no row is
    // selected.
    connect(m_frame->view(), &QAbstractItemView::doubleClicked, this, showLog);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
}

void TfrmFamily::Ref()
{
    m_frame->reload();
}

} // namespace orvalo
