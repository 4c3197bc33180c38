/*
 * Runs the browse, new and modify cycle of a posting window over a list frame and an entry panel,
 * leaving the engine work to virtual methods. Buttons switch the modes; save calls store, returns
 * to browsing and reloads on the saved row. The list and the totals are both built from m_filter,
 * so a change to the filter or the data must refresh both. A modify also remembers the row's ID
 * and version, which lets save notice a change made elsewhere in the meantime.
 */
#include "entries/EntryWindow.h"

#include "sync/journal/EditBase.h"
#include "sync/journal/ReplayContext.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Messages.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/LookupBox.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

EntryWindow::EntryWindow(WindowContext &ctx, const Setup &setup, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_listing(setup.listing),
      m_filter(setup.filter)
{
    setWindowTitle(setup.caption);
    // The panel must exist before the frame, which takes it as an argument.
    m_panel = new EntryPanel(ctx.dm, setup.group, setup.fields, this);
    auto *model = new PagedTableModel(ctx.dm.db(), m_listing.listQuery(ctx.dm, m_filter), this);
    const QString save = QStringLiteral("保存（&S）");
    m_frame = new ListFrame(model, m_panel,
                            {QStringLiteral("新增（&N）"), QStringLiteral("修改（&E）"), save, save,
                             QStringLiteral("取消（&C）"), QStringLiteral("删除（&D）"), QStringLiteral("退出（&X）"),
                             QStringLiteral("查询（&Q）")},
                            this);
    m_frame->setTitleSorting(true);
    connect(m_frame, &ListFrame::currentRowChanged, this, [this] {
        // In the other modes showRow would overwrite what the user is typing, because Edit fields
        // have no separate display.
        if (m_frame->mode() == ListFrame::Mode::Browse)
            m_panel->showRow(*m_frame);
    });
    // Both save buttons lead to the same slot, which tells new from modify by the frame's mode.
    const std::pair<ListFrame::Button, void (EntryWindow::*)()> handlers[] = {
        {ListFrame::Add, &EntryWindow::startNew},      {ListFrame::Modify, &EntryWindow::startModify},
        {ListFrame::SaveNew, &EntryWindow::save},      {ListFrame::SaveModify, &EntryWindow::save},
        {ListFrame::Cancel, &EntryWindow::cancel},     {ListFrame::Remove, &EntryWindow::remove},
        {ListFrame::Query, &EntryWindow::openQuery},
    };
    for (const auto &[button, slot] : handlers)
        connect(m_frame->button(button), &QPushButton::clicked, this, slot);
    connect(m_frame->button(ListFrame::Close), &QPushButton::clicked, this, &QWidget::close);
    // Enter on the last field reaches 保存, and Enter there saves.
    for (const ListFrame::Button b : {ListFrame::SaveNew, ListFrame::SaveModify})
        m_frame->button(b)->setAutoDefault(true);
    connect(m_panel, &EntryPanel::lastFieldEntered, this, [this] {
        QPushButton *saveButton = m_frame->button(m_frame->mode() == ListFrame::Mode::Modify ? ListFrame::SaveModify
                                                                                               : ListFrame::SaveNew);
        saveButton->setFocus(Qt::TabFocusReason);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    // The frame has read the first page already.
    m_panel->showRow(*m_frame);
    showTotals();
}

void EntryWindow::addPeriodPopup()
{
    m_frame->addPopupItem(QStringLiteral("本月记账 &B"), [this] { setFilter(EntryFilter::thisMonth()); }, false);
    m_frame->addPopupItem(QStringLiteral("历史记账 &L"), [this] { setFilter(EntryFilter::history()); }, false);
    m_frame->addPopupItem(QStringLiteral("全部记账 &A"), [this] { setFilter(EntryFilter()); }, false);
    m_frame->addPopupItem(QStringLiteral("全部删除 &D"), [this] { removeAll(); });
}

// 0 stands for no current row, so callers need not ask hasRow first.
qint64 EntryWindow::currentId() const
{
    return m_frame->hasRow() ? m_frame->currentId() : 0;
}

void EntryWindow::setFilter(const EntryFilter &filter)
{
    // Stored first, because both the list query and showTotals read m_filter.
    m_filter = filter;
    m_frame->setQuery(m_listing.listQuery(m_ctx.dm, m_filter));
    showTotals();
}

void EntryWindow::Ref(qint64 selectId)
{
    m_frame->reload(selectId);
    showTotals();
}

void EntryWindow::showTotals()
{
    guarded(this, [this] {
        // The totals come from a query with the filter, not from the rows in the grid, so they do
        // not depend on which pages the model has read.
        const auto [count, sum] = m_listing.totals(m_ctx.dm, m_filter);
        m_panel->showTotals(count, sum);
    });
}

void EntryWindow::startNew()
{
    m_frame->setMode(ListFrame::Mode::New);
    m_panel->myBool(true);
    m_panel->startNew(m_ctx.values.DefaultItems);
    // Focus comes last because the picker is hidden until myBool(true) shows it.
    m_panel->picker()->setFocus();
}

void EntryWindow::startModify()
{
    // The row test must come first, since checkModify needs a current ID. A refusal leaves the
    // window in browse mode.
    if (!m_frame->hasRow() || !validated(this, [this] { checkModify(m_frame->currentId()); }))
        return;
    // Kept apart from the frame's current row, so that saving, the version check and a reload all
    // refer to the row the modify began on.
    m_modifying = m_frame->currentId();
    guarded(this, [this] { m_seen = sync::EditBase::versionNow(m_ctx.dm, m_listing.table, m_modifying); });
    m_frame->setMode(ListFrame::Mode::Modify);
    m_panel->myBool(true);
    m_panel->startModify();
    m_panel->picker()->setFocus();
}

void EntryWindow::save()
{
    if (!confirmNewNames(m_panel))
        return;
    // Read before toBrowse resets the mode. A new record starts with ID 0 and takes the one store
    // returns: if that is 57, Ref(57) then selects the new row.
    const bool isNew = m_frame->mode() == ListFrame::Mode::New;
    qint64 id = isNew ? 0 : m_modifying;
    try {
        std::optional<sync::EditBase> base;
        if (!isNew)
            base.emplace(m_ctx.dm, m_listing.table, id, m_seen);
        // A refused value keeps the window in its edit mode with the input intact. base is
        // declared outside this call, so it stays alive while store runs.
        if (!validated(this, [&] { id = store(id, isNew); }, m_panel->inputs()))
            return;
    } catch (const sync::EditConflict &) {
        // Another computer of the household changed the row since this window showed it.
        if (Messages::ask(this, QStringLiteral("这条记录已在另一台电脑上修改，本次修改没有保存。\n要重新载入这条记录吗？"
                                               "（选“否”继续修改，再次保存将覆盖另一台电脑的修改）"),
                          QStringLiteral("同步")))
            reloadModified();
        else
            guarded(this, [this] { m_seen = sync::EditBase::versionNow(m_ctx.dm, m_listing.table, m_modifying); });
        // Either answer ends this save. After "no" the inputs remain and m_seen holds the version
        // just read, so the next save starts from that version instead of the one first shown.
        return;
    }
    // Browse mode must be back before the reload, or the currentRowChanged handler would ignore
    // the row that gets selected.
    toBrowse();
    Ref(id);
}

void EntryWindow::reloadModified()
{
    const qint64 id = m_modifying;
    toBrowse();
    Ref(id);
    // Fills the panel directly, without relying on the reload to signal a row change.
    m_panel->showRow(*m_frame);
}

void EntryWindow::cancel()
{
    toBrowse();
    // Puts the row's values back into the Edit fields, which the user may have typed over.
    m_panel->showRow(*m_frame);
}

void EntryWindow::toBrowse()
{
    m_panel->myBool(false);
    m_frame->setMode(ListFrame::Mode::Browse);
}

void EntryWindow::remove()
{
    if (!m_frame->hasRow() || !validated(this, [this] { checkErase(m_frame->currentId()); }))
        return;
    // Totals are recomputed only when removeCurrent reports true.
    if (m_frame->removeCurrent([this](qint64 id) { erase(id); }))
        showTotals();
}

void EntryWindow::removeAll()
{
    // Deletes by the current filter, so with this month's filter set, only that month's records
    // are passed for deletion. The reload below runs even if the user declines or the engine
    // refuses.
    if (m_frame->askRemove())
        validated(this, [this] { eraseAll(m_filter); });
    Ref();
}

void EntryWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // mySum is optional, so an unset callback is skipped.
    if (m_ctx.mySum)
        m_ctx.mySum();
}

} // namespace orvalo
