/*
 * Lists the fund-flow log under the ticked conditions, shows its count and sums, and runs the
 * commands that edit, delete, recompute, export and print it. query() and the two show methods set
 * m_filter, and load() then reads both the rows and the totals with it. Commands on the whole list
 * go on using m_filter, so conditions changed since the last load do not alter which rows they
 * cover. load() also stores the sort it used in m_shownOrder, which recompute() needs. The
 * maintenance commands sit in a popup that the first query() attaches.
 */
#include "reports/TfrmPage3.h"

#include "core/TfrmDM.h"
#include "core/ui/LookupBox.h"
#include "core/ui/DatePicker.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Messages.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "reports/ExportCommand.h"
#include "reports/PrintCommand.h"
#include "reports/TfrmPage3_M.h"


#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

TfrmPage3::TfrmPage3(WindowContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("资金流动日志"));
    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *grid = new QGridLayout(group);
    // Stores the box under its key, which is how conditions() and tick() find it later, and
    // returns it so that the condition's input can be wired to it.
    auto addTick = [&](const QString &key, const QString &text, int row, int column) {
        auto *tick = new QCheckBox(text, group);
        m_ticks.insert(key, tick);
        grid->addWidget(tick, row, column);
        return tick;
    };

    const QDate today = ctx.values.today();
    QCheckBox *dateTick = addTick(QStringLiteral("date"), QStringLiteral("日        期"), 0, 0);
    // The range starts one month back and ends today. addMonths() clamps to the last day of a
    // shorter month: 31 March 2023 gives 28 February 2023.
    m_from = makeDatePicker(today.addMonths(-1), group);
    m_to = makeDatePicker(today, group);
    auto *range = new QHBoxLayout;
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("至："), group));
    range->addWidget(m_to);
    range->addStretch();
    grid->addLayout(range, 0, 1);
    // Changing either date ticks the condition. The signals are connected after both pickers have
    // their starting dates, so the box itself starts unticked.
    for (QDateEdit *picker : {m_from, m_to})
        connect(picker, &QDateEdit::dateChanged, dateTick, [dateTick] { dateTick->setChecked(true); });

    // Each entry holds key, label, list kind, grid row and the tick's grid column; the input goes
    // one column to the right. "type" at row 1, column 2 therefore has its combo box at row 1,
    // column 3.
    const std::tuple<const char *, const char *, LookupKind, int, int> lookups[] = {
        {"account", "账户名称", LookupKind::Accounts, 1, 0},
        {"member", "家庭成员", LookupKind::FamilyMembers, 2, 0},
        {"type", "收支类别", LookupKind::MovementKinds, 1, 2},
    };
    for (const auto &[key, text, kind, row, column] : lookups) {
        QCheckBox *tick = addTick(QLatin1String(key), QString::fromUtf8(text), row, column);
        auto *box = new QComboBox(group);
        if (kind == LookupKind::MovementKinds) {
            box->addItems(ctx.dm.names(kind));
            // addItems() on an empty combo box selects the first entry; -1 takes that back, so no
            // kind appears chosen before the user picks one.
            box->setCurrentIndex(-1);
        } else {
            const bool accounts = kind == LookupKind::Accounts;
            makeLookupBox(box, ctx.dm, ctx.dm.names(kind), accounts ? QStringLiteral("AName") : QStringLiteral("FName"),
                          accounts ? QStringLiteral("SAccount") : QStringLiteral("SFamily"));
            // textEdited reports only what the user types, not text set by the program. The
            // movement-kind box is not editable and has no line edit to connect, hence the two
            // branches.
            connect(box->lineEdit(), &QLineEdit::textEdited, tick, [tick] { tick->setChecked(true); });
        }
        // activated is sent for a choice made by the user and not for setCurrentIndex(), so
        // showAccount() and showMember() have to tick their boxes themselves.
        connect(box, &QComboBox::activated, tick, [tick] { tick->setChecked(true); });
        m_boxes.insert(QLatin1String(key), box);
        grid->addWidget(box, row, column + 1);
    }
    QCheckBox *remarkTick = addTick(QStringLiteral("remark"), QStringLiteral("摘        要"), 0, 2);
    m_remark = new QLineEdit(group);
    connect(m_remark, &QLineEdit::textEdited, remarkTick, [remarkTick] { remarkTick->setChecked(true); });
    grid->addWidget(m_remark, 0, 3);
    m_sortTick = new QCheckBox(QStringLiteral("排        序"), group);
    grid->addWidget(m_sortTick, 2, 2);
    m_sort = new QComboBox(group);
    m_sort->setEditable(true);
    m_sort->addItems(FundFlowLog::sortItems());
    m_sort->setCurrentIndex(0);
    grid->addWidget(m_sort, 2, 3);

    m_queryButton = new QPushButton(QStringLiteral("查询"), group);
    m_exportButton = new QPushButton(QStringLiteral("Excel"), group);
    m_printButton = new QPushButton(QStringLiteral("打印"), group);
    auto *quit = new QPushButton(QStringLiteral("退出"), group);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_queryButton, m_exportButton, m_printButton, quit})
        buttons->addWidget(b);
    grid->addLayout(buttons, 0, 4, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    connect(m_queryButton, &QPushButton::clicked, this, &TfrmPage3::query);
    connect(m_exportButton, &QPushButton::clicked, this, &TfrmPage3::exportList);
    connect(m_printButton, &QPushButton::clicked, this, &TfrmPage3::print);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);

    // Nothing is listed until the first query.
    ListQuery empty = FundFlowLog(ctx.dm).listQuery({}, false, {});
    // Appending " AND 0" makes the condition false for every row while the columns stay as they
    // are, so the headers are there before the first query. It relies on where already holding a
    // condition to extend.
    empty.where += QStringLiteral(" AND 0");
    auto *model = new PagedTableModel(ctx.dm.db(), empty, this);
    m_frame = new ListFrame(model, nullptr, {}, this);
    const int widths[] = {0, 100, 260, 100, 100, 100, 100, 100, 50};
    // Starts at 1, so the first entry of widths is only a placeholder that keeps the indexes equal
    // to the column numbers. The width given to the Remark column gives way to the stretch mode
    // set below.
    for (int c = 1; c < 9; ++c)
        m_frame->view()->setColumnWidth(c, widths[c]);
    // The summary gives and takes the width, so 事件 stays in sight on a small screen.
    QHeaderView *header = m_frame->view()->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(empty.columnIndex(QStringLiteral("Remark")), QHeaderView::Stretch);
    header->setMinimumSectionSize(40);

    auto *status = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_labels << new QLabel(this);
        status->addWidget(m_labels.last());
    }
    status->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_frame, 1);
    layout->addLayout(status);
    // Nothing is loaded yet; load() enables both buttons once it has gone through.
    m_exportButton->setEnabled(false);
    m_printButton->setEnabled(false);
    m_labels[0]->setText(QStringLiteral("记录：0"));
    m_labels[1]->setText(QStringLiteral("收入合计："));
    m_labels[2]->setText(QStringLiteral("支出合计："));
}

// Known keys are date, account, member, type and remark. Any other key gives null, so a misspelt
// key shows up as a null pointer in the caller.
QCheckBox *TfrmPage3::tick(const QString &key) const
{
    return m_ticks.value(key);
}

// Only account, member and type have a combo box; date and remark have a tick but give null here.
QComboBox *TfrmPage3::box(const QString &key) const
{
    return m_boxes.value(key);
}

// Copies only the ticked conditions and leaves the rest of the filter at its defaults. With just
// "member" ticked, a name still standing in the account box has no effect. A ticked condition is
// copied even when its text is empty.
LogFilter TfrmPage3::conditions() const
{
    LogFilter f;
    auto ticked = [this](const char *key) { return m_ticks.value(QLatin1String(key))->isChecked(); };
    if (ticked("date"))
        f.dates = {m_from->date().toString(DateFormat), m_to->date().toString(DateFormat)};
    if (ticked("account"))
        f.account = box(QStringLiteral("account"))->currentText();
    if (ticked("member"))
        f.member = box(QStringLiteral("member"))->currentText();
    if (ticked("remark"))
        f.remark = m_remark->text();
    if (ticked("type"))
        f.type = box(QStringLiteral("type"))->currentText();
    return f;
}

void TfrmPage3::query()
{
    // The controls are read once, here. The reloads after a deletion or an edit use the stored
    // filter and so keep listing under the same conditions.
    m_filter = conditions();
    attachPopup();
    load();
}

// Lists one account by itself: the filter is cleared first, so other ticked conditions play no
// part until the next query().
void TfrmPage3::showAccount(const QString &account)
{
    tick(QStringLiteral("account"))->setChecked(true);
    // findText() gives -1 for a name the box does not offer, which leaves the box without a
    // choice; the filter below takes the passed name all the same.
    box(QStringLiteral("account"))->setCurrentIndex(box(QStringLiteral("account"))->findText(account));
    m_filter = {};
    m_filter.account = account;
    load();
}

// Works as showAccount() does, with the member as the only condition in the filter.
void TfrmPage3::showMember(const QString &member)
{
    tick(QStringLiteral("member"))->setChecked(true);
    box(QStringLiteral("member"))->setCurrentIndex(box(QStringLiteral("member"))->findText(member));
    m_filter = {};
    m_filter.member = member;
    load();
}

void TfrmPage3::openForAccount(WindowContext &ctx, const QString &account)
{
    auto *log = new TfrmPage3(ctx);
    // The log has to outlive this call, since its rows are loaded only afterwards.
    ctx.showChild(log);
    log->showAccount(account);
}

void TfrmPage3::openForMember(WindowContext &ctx, const QString &member)
{
    auto *log = new TfrmPage3(ctx);
    ctx.showChild(log);
    log->showMember(member);
}

void TfrmPage3::load()
{
    guarded(this, [this] {
        const FundFlowLog log(m_ctx.dm);
        // Stored before the query is built and then passed to it, so m_shownOrder matches the
        // order of the rows on screen even if the sort controls are changed later.
        m_shownOrder = {m_sortTick->isChecked(), m_sort->currentText()};
        m_frame->setQuery(log.listQuery(m_filter, m_shownOrder.first, m_shownOrder.second));
        // Count and sums come from a separate call with the same filter, not from the rows held by
        // the paged model. Both calls must go on using m_filter, or the labels would no longer
        // describe the list.
        const FundFlowLog::Totals t = log.totals(m_filter);
        m_labels[0]->setText(QStringLiteral("记录：") + QString::number(t.count));
        m_labels[1]->setText(QStringLiteral("收入合计：") + plainOrEmpty(t.in));
        m_labels[2]->setText(QStringLiteral("支出合计：") + plainOrEmpty(t.out));
        // Set last, so an exception in a first load leaves export and print disabled.
        m_loaded = true;
        m_exportButton->setEnabled(true);
        m_printButton->setEnabled(true);
    });
}

void TfrmPage3::attachPopup()
{
    // query() comes through here each time; without this flag every query would add the same
    // commands to the menu again.
    if (m_popupAttached)
        return;
    m_popupAttached = true;
    m_frame->addPopupItem(QStringLiteral("删除当前选中日志 &D"), [this] { removeCurrent(); });
    m_frame->popup()->addSeparator();
    m_frame->addPopupItem(QStringLiteral("删除所有日志 &A"), [this] { removeAll(); });
    m_frame->popup()->addSeparator();
    m_frame->addPopupItem(QStringLiteral("修改日志 &M"), [this] { editCurrent(); });
    m_frame->addPopupItem(QStringLiteral("重新计算本次余额 &J"), [this] { recompute(); });
}

void TfrmPage3::removeCurrent()
{
    // The frame receives the deletion as a callback with the row's id. The reload, which also
    // refreshes the sums, follows only when it reports true.
    if (m_frame->removeCurrent([this](qint64 id) { FundFlowLog(m_ctx.dm).removeRow(id); }))
        load();
}

void TfrmPage3::removeAll()
{
    if (!m_frame->hasRow() || !m_frame->askRemove())
        return;
    // Removes by filter, not by selection: every log row that matches the conditions of the last
    // load is covered, so the question above has to come first.
    validated(this, [this] { FundFlowLog(m_ctx.dm).removeAll(m_filter); });
    load();
}

void TfrmPage3::editCurrent()
{
    if (!m_frame->hasRow())
        return;
    // The values are the row's displayed texts, fetched by column name. The initializer is
    // positional and has to keep the order date, type, remark, in, out, account, member.
    const LogEdit row{m_frame->text(QStringLiteral("theDate")), m_frame->text(QStringLiteral("theType")),
                      m_frame->text(QStringLiteral("Remark")),  m_frame->text(QStringLiteral("theIn")),
                      m_frame->text(QStringLiteral("theOut")),  m_frame->text(QStringLiteral("AName")),
                      m_frame->text(QStringLiteral("FName"))};
    // The dialog writes the change itself under the row's id and is accepted only after a
    // successful save, so a cancelled dialog needs no reload.
    TfrmPage3_M dialog(m_ctx.dm, m_frame->currentId(), row, this);
    if (dialog.exec() == QDialog::Accepted)
        load();
}

void TfrmPage3::recompute()
{
    if (!m_frame->hasRow())
        return;
    const QString account = box(QStringLiteral("account"))->currentText();
    // Only a successful run reloads the list. The map hands over the account box under the key
    // "account", as the dialog for editing a row does with its own fields.
    if (!validated(this,
                   [&] {
                       // The rows as shown, whatever the sort controls say since.
                       FundFlowLog(m_ctx.dm).recompute(m_filter, m_shownOrder.first, m_shownOrder.second, account);
                   },
                   {{QStringLiteral("account"), box(QStringLiteral("account"))}}))
        return;
    load();
}

void TfrmPage3::exportList()
{
    if (!m_loaded)
        return;
    guarded(this, [&] {
        // Takes the query the model currently holds, so the workbook has the order of the list on
        // screen, while print() builds a new query from the sort controls.
        exportAndOpen(this, FundFlowLog(m_ctx.dm).workbook(
                                m_frame->model()->query(), m_filter,
                                {m_from->date().toString(DateFormat), m_to->date().toString(DateFormat)}));
    });
}

void TfrmPage3::print()
{
    // The rows of the last query, in the order the sort controls give now.
    if (m_loaded)
        printList(m_ctx, this, QStringLiteral("TfrmPage3"),
                  FundFlowLog(m_ctx.dm).listQuery(m_filter, m_sortTick->isChecked(), m_sort->currentText()));
}

} // namespace orvalo
