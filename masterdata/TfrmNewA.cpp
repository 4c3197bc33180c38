/*
 * Lays out a dialog in which accounts are entered through an AccountPanel and listed by a
 * ListFrame over a paged query. The panel's signals switch the finish button off during an entry
 * and on again afterwards. finish() refuses while the list is empty; otherwise it runs the
 * callback given to the constructor and accepts the dialog.
 */
#include "masterdata/TfrmNewA.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Messages.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "masterdata/AccountPanel.h"
#include "masterdata/logic/MasterListQueries.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

TfrmNewA::TfrmNewA(WindowContext &ctx, std::function<void()> onFinished, QWidget *parent)
    : QDialog(parent), m_onFinished(std::move(onFinished))
{
    setWindowTitle(QStringLiteral("账户初始金额"));
    m_panel = new AccountPanel(ctx.dm, true, this);
    const ListQuery query = MasterListQueries::wizardAccounts(ctx.dm);
    auto *model = new PagedTableModel(ctx.dm.db(), query, this);
    m_frame = new ListFrame(model, m_panel,
                            {QStringLiteral("新增"), {}, QStringLiteral("保存"), {}, QStringLiteral("取消"),
                             QStringLiteral("删除"), {}},
                            this);
    // Columns are looked up by field name, so the widths stay with the right columns if the
    // query's order changes.
    m_frame->view()->setColumnWidth(query.columnIndex(QStringLiteral("AMoney")), 80);
    m_frame->view()->setColumnWidth(query.columnIndex(QStringLiteral("Remark")), 200);
    // Frame and panel need each other: the frame takes the panel when it is built, so the panel
    // can only be given the frame afterwards.
    m_panel->attach(m_frame);
    m_frame->makeSaveDefault();
    m_finish = new QPushButton(QStringLiteral("完成"), this);
    m_frame->buttonBar()->addWidget(m_finish);
    // Connected after m_finish is created, because both lambdas dereference it.
    connect(m_panel, &AccountPanel::entering, this, [this] { m_finish->setEnabled(false); });
    connect(m_panel, &AccountPanel::backToBrowse, this, [this] { m_finish->setEnabled(true); });
    connect(m_finish, &QPushButton::clicked, this, &TfrmNewA::finish);

    auto *group = new QGroupBox(QStringLiteral("账户初始金额  至少新增一个账户"), this);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_frame);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("单击 新增 按钮，录入 账户信息 后，单击 保存 按钮。"), this));
    layout->addWidget(group);
    resize(760, 560);
}

void TfrmNewA::finish()
{
    // The button is enabled from the start, so this count is what holds the user back while there
    // is no account.
    if (m_frame->model()->total() == 0) {
        Messages::info(this, QStringLiteral("至少新增一个账户！"));
        return;
    }
    // An empty std::function would throw when called, hence the test. The callback runs while the
    // dialog is still open.
    if (m_onFinished)
        m_onFinished();
    accept();
}

} // namespace orvalo
