/*
 * Joins a paged table, an optional entry panel and a button bar into one list window part. The
 * mode decides which side is usable: browsing enables the table and navigator, while entry enables
 * the panel and locks the table, so the current row cannot be changed there by hand. Moves of the
 * current row, model resets and reloads all end in currentRowChanged, which listeners may receive
 * more than once for one change. Callers supply the handlers for popup items and the actual
 * deletion.
 */
#include "core/ui/ListFrame.h"

#include "core/ui/Messages.h"
#include "core/ui/Navigator.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/Validated.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

ListFrame::ListFrame(PagedTableModel *model, QWidget *panel, const Captions &captions, QWidget *parent)
    : QWidget(parent), m_model(model), m_panel(panel)
{
    m_view = new QTableView(this);
    m_view->setModel(model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setToolTip(QStringLiteral("亲，鼠标右键 有惊喜哟！"));
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    // Columns keep the width the user drags them to; the last one (the remark) takes the rest.
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < model->query().columns.size(); ++c)
        m_view->setColumnHidden(c, model->query().columns[c].hidden);
    m_popup = new QMenu(this);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_view->viewport()->mapToGlobal(pos)); });
    // Shift+F10 as the Menu key: the popup opens at the current row.
    auto *menuKeys = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), m_view, nullptr, nullptr, Qt::WidgetShortcut);
    // The shortcut works only while the table itself has the focus. Without a visible current cell
    // the popup opens at the table's top left corner.
    connect(menuKeys, &QShortcut::activated, this, [this] {
        const QModelIndex current = m_view->currentIndex();
        const QRect cell = current.isValid() ? m_view->visualRect(current) : QRect();
        m_popup->popup(m_view->viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0)));
    });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_titleSorting) {
            m_model->toggleSort(column);
            if (m_model->rowCount() > 0)
                m_view->setCurrentIndex(m_model->index(0, 0));
        }
    });
    // follow listens to cell changes, the signal below to row changes only, so shifting to another
    // cell of the same row does not announce the row again.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &ListFrame::follow);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { Q_EMIT currentRowChanged(); });
    // A selection model resets silently when its model does, so the change must be announced here.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { Q_EMIT currentRowChanged(); });

    m_navigator = new Navigator(m_view, this);
    m_bar = new QHBoxLayout;
    m_bar->addWidget(m_navigator);
    m_bar->addStretch();
    // Indexed by Button, so the captions must stand in the enum's order. The loop below sets the
    // order on screen, which differs: Query comes before Close.
    const QString texts[ButtonCount] = {captions.add,    captions.modify, captions.saveNew, captions.saveModify,
                                        captions.cancel, captions.remove, captions.close,   captions.query};
    for (const Button b : {Add, Modify, SaveNew, SaveModify, Cancel, Remove, Query, Close}) {
        // An empty caption means no such button, which is why later code tests the pointers.
        if (texts[b].isEmpty())
            continue;
        m_buttons[b] = new QPushButton(texts[b], this);
        m_bar->addWidget(m_buttons[b]);
    }
    if (m_buttons[SaveModify] && m_buttons[SaveNew])
        m_buttons[SaveModify]->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    if (panel)
        layout->addWidget(panel);
    layout->addLayout(m_bar);
    // These come last because they use the buttons, navigator and model. Nobody outside can be
    // connected yet, so the creator must read the first row itself.
    setMode(Mode::Browse);
    showFirstRow();
}

void ListFrame::follow(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    // A hidden cell (the ID) cannot be scrolled to: the row's first shown cell is current instead.
    if (m_view->isColumnHidden(current.column())) {
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (!m_view->isColumnHidden(c)) {
                // With column 0 hidden and column 1 shown, the cell (5, 0) becomes (5, 1). This
                // call re-enters follow, which does the scrolling, hence the return.
                m_view->setCurrentIndex(m_model->index(current.row(), c));
                return;
            }
    }
    m_view->scrollTo(current);
}

// Needs a SaveNew button; the pointer is used unchecked.
void ListFrame::makeSaveDefault()
{
    QPushButton *save = m_buttons[SaveNew];
    save->setDefault(true);
    auto *altS = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), this);
    connect(altS, &QShortcut::activated, save, [save] {
        // click() would also work on a hidden button, so visibility is tested: Alt+S does nothing
        // while SaveModify has taken its place.
        if (save->isVisible() && save->isEnabled())
            save->click();
    });
}

void ListFrame::showFirstRow()
{
    if (m_model->rowCount() > 0)
        m_view->setCurrentIndex(m_model->index(0, 0));
    // Sent for an empty list as well, so that listeners can clear what they show.
    Q_EMIT currentRowChanged();
}

void ListFrame::setQuery(ListQuery query)
{
    m_model->setQuery(std::move(query));
    showFirstRow();
}

void ListFrame::addPopupItem(const QString &caption, std::function<void()> handler, bool needsRow)
{
    QAction *action = m_popup->addAction(caption);
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler), needsRow] {
        // Checked when the item is chosen, not when it is added: without a row the item does
        // nothing.
        if (!needsRow || hasRow())
            handler();
    });
}

void ListFrame::setMode(Mode mode)
{
    // Must be worked out before m_mode is overwritten; going from Browse to Browse does not move
    // the focus.
    const bool leavingEntry = m_mode != Mode::Browse && mode == Mode::Browse;
    m_mode = mode;
    const bool browse = mode == Mode::Browse;
    if (m_panel)
        m_panel->setEnabled(!browse);
    m_view->setEnabled(browse);
    m_navigator->setEnabled(browse);
    // Close appears in none of these groups, so it stays usable during entry.
    for (Button b : {Add, Modify, Remove, Query})
        if (m_buttons[b])
            m_buttons[b]->setEnabled(browse);
    if (m_buttons[Cancel])
        m_buttons[Cancel]->setEnabled(!browse);
    // The two save buttons share one place: one of them shows at a time.
    if (QPushButton *save = m_buttons[SaveNew]) {
        // Without a SaveModify button, SaveNew stays visible in Modify mode but disabled.
        save->setVisible(mode != Mode::Modify || !m_buttons[SaveModify]);
        save->setEnabled(mode == Mode::New);
    }
    if (QPushButton *save = m_buttons[SaveModify]) {
        save->setVisible(mode == Mode::Modify);
        save->setEnabled(mode == Mode::Modify);
    }
    // Back in browse mode the next entry is one key away; the focus never falls onto 删除.
    if (leavingEntry && m_buttons[Add])
        m_buttons[Add]->setFocus();
}

int ListFrame::currentRow() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() ? index.row() : -1;
}

QString ListFrame::text(const QString &column) const
{
    return m_model->text(currentRow(), column);
}

// Gives 0 when the value is no number, and reload takes 0 to mean that no particular record is
// wanted.
qint64 ListFrame::currentId() const
{
    return m_model->raw(currentRow(), QStringLiteral("ID")).toLongLong();
}

// Keeps the position by row number unless an ID is given. If the last of five loaded rows (4) is
// deleted and four remain, min(4, 3) selects row 3.
void ListFrame::reload(qint64 selectId)
{
    // Read before the refresh, since a model reset clears the current index.
    const int row = currentRow();
    m_model->refresh();
    int target = qMin(row, m_model->rowCount() - 1);
    if (selectId) {
        // Searches the loaded rows and fetches further pages until the ID turns up or none are
        // left. If it is never found, target keeps the old position.
        for (;;) {
            for (int r = 0; r < m_model->rowCount(); ++r)
                if (m_model->raw(r, QStringLiteral("ID")).toLongLong() == selectId)
                    target = r;
            if (m_model->raw(target, QStringLiteral("ID")).toLongLong() == selectId
                || !m_model->canFetchMore({}))
                break;
            m_model->fetchMore({});
        }
    }
    // No row was current before, so target is -1; a list that now has rows starts at its first.
    if (target < 0 && m_model->rowCount() > 0)
        target = 0;
    if (target >= 0)
        m_view->setCurrentIndex(m_model->index(target, 0));
    Q_EMIT currentRowChanged();
}

// Returns true only after the row was confirmed, removed and the list reloaded. A refusal or
// failed removal leaves the list as it was.
bool ListFrame::removeCurrent(const std::function<void(qint64 id)> &remove)
{
    if (!hasRow())
        return false;
    if (!askRemove())
        return false;
    // Taken before the removal, while the row is still in the list.
    const qint64 id = currentId();
    if (!validated(this, [&] { remove(id); }))
        return false;
    // With no ID passed, the row that moved up into the gap becomes current.
    reload();
    return true;
}

bool ListFrame::askRemove()
{
    return Messages::ask(this, QStringLiteral("确认要删除吗？该删除将不可恢复！"), QStringLiteral("删除"));
}

} // namespace orvalo
