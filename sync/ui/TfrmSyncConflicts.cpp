/*
 * Lists the changes that clashed during sync and records the user's decision about one of them.
 * refresh() reads the conflicts into m_conflicts and adds one table row for each in the same
 * order, so a row number is also an index into that list, which selected() relies on.
 * showSelected() derives the explanation and the usable buttons from the selected conflict.
 * choose() hands the decision to the engine and, if it is accepted, reloads the list.
 */
#include "sync/ui/TfrmSyncConflicts.h"

#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "core/ui/Messages.h"
#include "sync/exchange/DeviceIdentity.h"
#include "sync/exchange/FolderExchange.h"
#include "sync/exchange/SyncRound.h"
#include "sync/journal/OpSummary.h"
#include "sync/logic/Subkeys.h"
#include "sync/journal/SyncMerge.h"

#include <QDateTime>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvalo {

namespace {

// fromMSecsSinceEpoch() gives local time, so 60000 ms reads 1970-01-01 00:01 on a computer set to
// UTC.
QString timeOf(const sync::OpRecord &op)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(op.hlc.ms())).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}


// States other than Won and Skipped fall through to the last line, where the conflict's own note
// gives the reason.
QString stateText(const sync::SyncConflicts::Conflict &c)
{
    if (c.state == QLatin1String(sync::OpState::Won))
        return QStringLiteral("这一版本在先后次序中靠后，已采用");
    if (c.state == QLatin1String(sync::OpState::Skipped))
        return QStringLiteral("记录已被另一台电脑改动，这一修改没有应用");
    return QStringLiteral("没有应用：") + c.note;
}

} // namespace

TfrmSyncConflicts::TfrmSyncConflicts(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("同步冲突"));
    auto *layout = new QVBoxLayout(this);
    list = new QTableWidget(0, 7, this);
    list->setHorizontalHeaderLabels({QStringLiteral("内容"), QStringLiteral("这一版本"), QStringLiteral("电脑"),
                                     QStringLiteral("时间"), QStringLiteral("另一版本"), QStringLiteral("电脑"),
                                     QStringLiteral("时间")});
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(list);
    note = new QLabel(this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *buttons = new QHBoxLayout;
    keepButton = new QPushButton(QStringLiteral("保留"), this);
    otherButton = new QPushButton(QStringLiteral("改用另一版本"), this);
    againButton = new QPushButton(QStringLiteral("再次应用"), this);
    quitButton = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton *b : {keepButton, otherButton, againButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(quitButton);
    layout->addLayout(buttons);
    connect(keepButton, &QPushButton::clicked, this, [this] { choose(sync::SyncConflicts::Choice::Keep); });
    connect(otherButton, &QPushButton::clicked, this, [this] { choose(sync::SyncConflicts::Choice::Other); });
    connect(againButton, &QPushButton::clicked, this, [this] { choose(sync::SyncConflicts::Choice::Again); });
    connect(quitButton, &QPushButton::clicked, this, &QDialog::accept);
    // Connected before refresh(), which selects the first row and counts on showSelected() to
    // follow the selection.
    connect(list, &QTableWidget::itemSelectionChanged, this, &TfrmSyncConflicts::showSelected);
    refresh();
    resize(980, 420);
}

void TfrmSyncConflicts::refresh()
{
    // Emptied first, so that a failed read shows no conflicts instead of outdated ones.
    m_conflicts.clear();
    guarded(this, [this] { m_conflicts = sync::SyncConflicts::list(m_ctx.dm); });
    list->setRowCount(0);
    // Computers by the names 同步设置 shows.
    std::optional<sync::DeviceIdentity> identity;
    QHash<QString, QString> names;
    try {
        // Set before the folder is opened: if opening fails, deviceOf() can still work out
        // pseudonyms and mark this computer, and only the chosen names are missing.
        identity = sync::DeviceIdentity::ofProgramFolder(m_ctx.folder.root());
        sync::FolderExchange exchange(m_ctx.dm.db(), *identity);
        for (const sync::SyncRound::Device &d : sync::SyncRound::devices(exchange, *identity))
            if (!d.name.isEmpty())
                names.insert(d.pseudonym, d.name);
    } catch (const std::exception &) { // the folder out of reach: the computers go by their codes
    }
    const auto deviceOf = [&](const sync::OpRecord &op) {
        // Without a household key no pseudonym can be derived, so the raw device id is shown in
        // hex.
        if (!identity || !identity->household)
            return QString::fromLatin1(op.id.device.toBytes().toHex());
        const QString pseudonym = sync::devicePseudonym(identity->household->key, op.id.device);
        // The second argument is the fallback: a computer that has no entry in names appears under
        // its pseudonym.
        return names.value(pseudonym, pseudonym)
               + (op.id.device == identity->keys.id ? QStringLiteral("（本机）") : QString());
    };
    // as_const keeps the loop from detaching, and so copying, the Qt list.
    for (const sync::SyncConflicts::Conflict &c : std::as_const(m_conflicts)) {
        // Remains empty when the conflict has no losing version or its record cannot be read; the
        // three cells for the other version are then blank.
        std::optional<sync::OpRecord> other;
        if (c.lost)
            guarded(this, [&] { other = sync::SyncConflicts::recordOf(m_ctx.dm, *c.lost); });
        const QStringList cells{sync::OpSummary::what(c.op),
                                sync::OpSummary::values(c.op),
                                deviceOf(c.op),
                                timeOf(c.op),
                                other ? sync::OpSummary::values(*other) : QString(),
                                other ? deviceOf(*other) : QString(),
                                other ? timeOf(*other) : QString()};
        const int row = list->rowCount();
        list->insertRow(row);
        for (int i = 0; i < cells.size(); ++i)
            list->setItem(row, i, new QTableWidgetItem(cells[i]));
    }
    if (list->rowCount() > 0)
        list->selectRow(0);
    // Called directly as well, because an empty table selects nothing and may send no signal, and
    // the note and buttons must still be set.
    showSelected();
}

// The pointer leads into m_conflicts and is valid only until refresh() replaces the list. A
// current row can exist without being selected, so both are checked, and null means no selection.
const sync::SyncConflicts::Conflict *TfrmSyncConflicts::selected() const
{
    const int row = list->currentRow();
    return row >= 0 && row < m_conflicts.size() && !list->selectedItems().isEmpty() ? &m_conflicts[row] : nullptr;
}

void TfrmSyncConflicts::showSelected()
{
    const sync::SyncConflicts::Conflict *c = selected();
    // A change that won can be exchanged for the other version, provided there is one; a change
    // that was not applied can be applied again. So these two buttons are never enabled together,
    // while keeping is possible for either.
    const bool won = c && c->state == QLatin1String(sync::OpState::Won);
    keepButton->setEnabled(c);
    otherButton->setEnabled(won && c->lost);
    againButton->setEnabled(c && !won);
    note->setText(c ? stateText(*c) : m_conflicts.isEmpty() ? QStringLiteral("没有同步冲突。") : QString());
}

void TfrmSyncConflicts::choose(sync::SyncConflicts::Choice choice)
{
    const sync::SyncConflicts::Conflict *c = selected();
    if (!c)
        return;
    const sync::OpId id = c->op.id;
    try {
        // On false nothing is announced or reloaded, and the entry stays selected for another
        // attempt.
        if (!guarded(this, [&] { sync::SyncConflicts::resolve(m_ctx.dm, id, choice); }))
            return;
    } catch (const ValidationError &refused) { // applied again, the engine refuses it still
        Messages::info(this, refused.message);
        return;
    } catch (const std::invalid_argument &) {
        Messages::info(this, QStringLiteral("这一版本已不能再应用：它的记录已不存在。"));
        return;
    }
    // The owner is told before the reload, and only after a decision was accepted; both refusals
    // above return earlier.
    if (resolved)
        resolved();
    refresh();
}

} // namespace orvalo
