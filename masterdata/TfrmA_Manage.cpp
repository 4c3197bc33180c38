/*
 * Joins the paged account list, its ListFrame and an AccountPanel into one window. Adding and
 * deleting go through the panel, while the popup menu switches the state of a row or opens a small
 * dialog for one change. Those changes report back through Ref, which reloads the list. The
 * dialogs work on the id and texts of the row that is current when the menu item is chosen.
 */
#include "masterdata/TfrmA_Manage.h"

#include "reports/TfrmPage3.h"

#include <QTableView>

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "masterdata/AccountPanel.h"
#include "masterdata/TfrmA_M.h"
#include "masterdata/TfrmA_TZ.h"
#include "masterdata/TfrmJZCS.h"
#include "masterdata/TfrmPY.h"
#include "masterdata/logic/Accounts.h"
#include "masterdata/logic/MasterListQueries.h"
#include "masterdata/logic/MasterRows.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmA_Manage::TfrmA_Manage(WindowContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("账户管理"));
    m_panel = new AccountPanel(ctx.dm, false, this);
    auto *model = new PagedTableModel(ctx.dm.db(), MasterListQueries::accounts(ctx.dm), this);
    // The captions follow the frame's button order. The second and fourth, modify and its save,
    // are blank because accounts are changed through TfrmA_M from the popup menu.
    m_frame = new ListFrame(model, m_panel,
                            {QStringLiteral("新增"), {}, QStringLiteral("保存"), {}, QStringLiteral("取消"),
                             QStringLiteral("删除"), QStringLiteral("退出")},
                            this);
    m_frame->setTitleSorting(true);
    // attach connects to the frame's buttons, so the frame has to exist first.
    m_panel->attach(m_frame);
    connect(m_frame->button(ListFrame::Close), &QPushButton::clicked, this, &QWidget::close);

    // The log replaces this window, so the account is taken before it opens.
    auto showLog = [this] {
        if (m_frame->hasRow())
            TfrmPage3::openForAccount(m_ctx, m_frame->text(QStringLiteral("AName")));
    };
    m_frame->addPopupItem(QStringLiteral("查看流动日志 &V"), showLog);
    connect(m_frame->view(), &QAbstractItemView::doubleClicked, this, showLog);
    const QString table = QStringLiteral("SAccount");
    // enabled = enabled makes a copy for each menu item: C++17 lambdas cannot capture a structured
    // binding by name, and a reference would outlive the loop variable it refers to.
    for (const auto &[caption, enabled] : {std::pair{"启用 &S", true}, {"停用 &E", false}})
        m_frame->addPopupItem(QString::fromUtf8(caption), [this, table, enabled = enabled] {
            if (validated(this, [&] { MasterRows::setState(m_ctx.dm, table, m_frame->currentId(), enabled); }))
                Ref();
        });
    m_frame->addPopupItem(QStringLiteral("修改拼音码 &P"), [this, table] {
        TfrmPY(m_ctx.dm, table, m_frame->currentId(), m_frame->text(QStringLiteral("thePY")),
               m_frame->text(QStringLiteral("AName")) + QStringLiteral(" 拼音码 修改"), [this] { Ref(); }, this)
            .exec();
    });
    m_frame->addPopupItem(QStringLiteral("修改记账次数 &A"), [this, table] {
        TfrmJZCS(m_ctx.dm, table, m_frame->currentId(), m_frame->text(QStringLiteral("theCount")).toLongLong(),
                 m_frame->text(QStringLiteral("AName")) + QStringLiteral(" 的记账次数"), [this] { Ref(); }, this)
            .exec();
    });
    m_frame->addPopupItem(QStringLiteral("调整账户余额 &T"), [this] {
        // exec blocks until the dialog closes, so the temporary dialog lives long enough to run
        // its callback. currentRow supplies the old values it displays.
        TfrmA_TZ(m_ctx.dm, m_frame->currentId(), currentRow(), [this] { Ref(); }, this).exec();
    });
    m_frame->addPopupItem(QStringLiteral("修改账户 &M"), [this] {
        TfrmA_M(m_ctx.dm, m_frame->currentId(), currentRow(), [this] { Ref(); }, this).exec();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
}

void TfrmA_Manage::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // The callback may be unset, so it is tested before the call.
    if (m_ctx.mySum)
        m_ctx.mySum();
}

AccountInput TfrmA_Manage::currentRow() const
{
    // The values are matched by position: type, owner, name, remark, amount. They are all texts,
    // so a swapped pair would still compile and end up in the wrong fields.
    return {m_frame->text(QStringLiteral("theType")), m_frame->text(QStringLiteral("FName")),
            m_frame->text(QStringLiteral("AName")), m_frame->text(QStringLiteral("Remark")),
            m_frame->text(QStringLiteral("AMoney"))};
}

void TfrmA_Manage::Ref()
{
    m_frame->reload();
}

} // namespace orvalo
