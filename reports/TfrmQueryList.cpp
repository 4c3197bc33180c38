/*
 * Builds a query window from a QueryKind, which decides its conditions, sort items, totals, detail
 * list and whether it prints. query() calls refresh(), which turns the ticked conditions into a
 * QueryFilter, loads the list and its totals and then keeps the filter in m_filter. Export and
 * print work from that kept filter and do nothing until a query has succeeded. The sort boxes and
 * the detail list exist only if the kind asks for them, so the methods using them test the
 * pointers first.
 */
#include "reports/TfrmQueryList.h"

#include "core/TfrmDM.h"
#include "core/ui/ConditionGrid.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Messages.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "reports/ExportCommand.h"
#include "reports/PrintCommand.h"
#include "reports/logic/QueryLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// A query that lists nothing, for the lists before the first query.
ListQuery nothing(ListQuery q)
{
    // False for every row, yet the columns and their headers remain. The query passed in must
    // already have a condition for " AND 0" to extend.
    q.where += QStringLiteral(" AND 0");
    return q;
}

} // namespace

// Defaulted here, where ConditionGrid is a complete type and can be deleted by its smart pointer.
TfrmQueryList::~TfrmQueryList() = default;

QCheckBox *TfrmQueryList::tick(const QString &key) const
{
    return m_conditions->tick(key);
}

QComboBox *TfrmQueryList::box(const QString &key) const
{
    return m_conditions->box(key);
}

// conditions() and exportList() take null to mean that this kind of query has no date range, so a
// caller must test the result before using it.
QDateEdit *TfrmQueryList::fromDate() const
{
    return m_conditions->from();
}

QDateEdit *TfrmQueryList::toDate() const
{
    return m_conditions->to();
}

QLineEdit *TfrmQueryList::remarkEdit() const
{
    return m_conditions->text(QStringLiteral("remark"));
}

TfrmQueryList::TfrmQueryList(WindowContext &ctx, const QueryKind &kind, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_kind(kind)
{
    setWindowTitle(kind.caption);
    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    m_conditions = std::make_unique<ConditionGrid>(group);
    if (!kind.dateTick.isEmpty())
        m_conditions->addDateRange(kind.dateTick, ctx.values.today());
    for (const QueryKind::Condition &c : kind.conditions) {
        // A condition with fixed choices shows just those; one without them is filled with names
        // looked up through the data module.
        if (c.choices.isEmpty())
            m_conditions->addNames(c.key, c.tick, ctx.dm, c.names, c.completionColumn, c.completionTable);
        else
            m_conditions->addChoices(c.key, c.tick, c.choices);
    }
    m_conditions->addText(QStringLiteral("remark"), QStringLiteral("备        注"));

    auto *top = new QHBoxLayout;
    top->addWidget(group, 1);
    if (!kind.sortItems.isEmpty()) {
        auto *sortGroup = new QGroupBox(QStringLiteral("排序条件"), this);
        auto *sortLayout = new QVBoxLayout(sortGroup);
        sortLayout->addWidget(new QLabel(QStringLiteral("排序条件："), sortGroup));
        m_sort = new QComboBox(sortGroup);
        for (const QueryKind::SortItem &item : kind.sortItems)
            m_sort->addItem(item.text);
        m_direction = new QComboBox(sortGroup);
        // descending() compares the chosen text with "降序", so the wording here and there must stay
        // the same.
        m_direction->addItems({QStringLiteral("升序"), QStringLiteral("降序")});
        sortLayout->addWidget(m_sort);
        sortLayout->addWidget(m_direction);
        sortLayout->addStretch();
        top->addWidget(sortGroup);
    }
    auto *queryButton = new QPushButton(QStringLiteral("查询"), this);
    m_exportButton = new QPushButton(QStringLiteral("Excel"), this);
    m_printButton = new QPushButton(QStringLiteral("打印"), this);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {queryButton, m_exportButton, m_printButton, quit})
        buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);
    connect(queryButton, &QPushButton::clicked, this, &TfrmQueryList::query);
    connect(m_exportButton, &QPushButton::clicked, this, &TfrmQueryList::exportList);
    connect(m_printButton, &QPushButton::clicked, this, &TfrmQueryList::print);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    m_exportButton->setEnabled(false);
    m_printButton->setEnabled(false);
    m_printButton->setVisible(kind.printable); // the record queries have no print

    const QueryLists lists(ctx.dm, kind);
    // The list needs a query from the start, so it gets the kind's own one without conditions or
    // sorting, made to match no row.
    m_frame = new ListFrame(new PagedTableModel(ctx.dm.db(), nothing(lists.list({}, {}, false)), this), nullptr, {},
                            this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    if (kind.detail) {
        auto *splitter = new QSplitter(Qt::Vertical, this);
        splitter->addWidget(m_frame);
        // No row is selected yet, so the detail list starts with the query for id 0; showDetail()
        // replaces it with the clicked row's query.
        ListQuery none = lists.detail(0);
        m_detail = new ListFrame(new PagedTableModel(ctx.dm.db(), none, this), nullptr, {}, splitter);
        m_detail->setMinimumHeight(90);
        splitter->addWidget(m_detail);
        splitter->setSizes({400, 90});
        layout->addWidget(splitter, 1);
        connect(m_frame->view(), &QTableView::clicked, this, &TfrmQueryList::showDetail);
    } else {
        layout->addWidget(m_frame, 1);
    }
    auto *status = new QHBoxLayout;
    // The count label must come first and the totals after it in the kind's order, because
    // refresh() finds them by position.
    m_labels << new QLabel(kind.countLabel, this);
    for (const QueryKind::Total &t : kind.totals)
        m_labels << new QLabel(t.label, this);
    // as_const keeps the loop from detaching the shared Qt list, which a range-for over a
    // non-const one may do.
    for (QLabel *label : std::as_const(m_labels))
        status->addWidget(label);
    status->addStretch();
    layout->addLayout(status);
}

QueryFilter TfrmQueryList::conditions() const
{
    QueryFilter f;
    // The picker is tested first because a kind without a date range has no date box to ask;
    // swapping the two tests would look up a tick that was not added.
    if (fromDate() && tick(QStringLiteral("date"))->isChecked())
        f.dates = {fromDate()->date().toString(DateFormat), toDate()->date().toString(DateFormat)};
    // Each ticked condition adds one pair of column and chosen text. With two of three ticked,
    // equal holds two pairs, in the kind's order.
    for (const QueryKind::Condition &c : m_kind.conditions)
        if (tick(c.key)->isChecked())
            f.equal.append({c.column, box(c.key)->currentText()});
    if (tick(QStringLiteral("remark"))->isChecked())
        f.remark = remarkEdit()->text();
    return f;
}

// Gives an empty string when the kind has no sort items and the sort box was therefore not built.
QString TfrmQueryList::sortItem() const
{
    return m_sort ? m_sort->currentText() : QString();
}

bool TfrmQueryList::descending() const
{
    return m_direction && m_direction->currentText() == QStringLiteral("降序");
}

void TfrmQueryList::query()
{
    // After a failed refresh the flag and the buttons stay as they were, so an earlier successful
    // query can still be exported.
    if (refresh()) {
        m_queried = true;
        m_exportButton->setEnabled(true);
        m_printButton->setEnabled(m_kind.printable);
    }
}

bool TfrmQueryList::refresh()
{
    // Read once, so that the list, the totals and the filter kept for export and print all rest on
    // the same conditions.
    const QueryFilter filter = conditions();
    return guarded(this, [&] {
        const QueryLists lists(m_ctx.dm, m_kind);
        m_frame->setQuery(lists.list(filter, sortItem(), descending()));
        const QueryLists::Totals t = lists.totals(filter);
        m_labels[0]->setText(m_kind.countLabel + QString::number(t.count));
        // Label 0 is the count, so total i goes to label i + 1: with two totals, sums 0 and 1 fill
        // labels 1 and 2. value(i) yields a default value if a sum is absent, where an index would
        // be out of range.
        for (int i = 0; i < m_kind.totals.size(); ++i)
            m_labels[i + 1]->setText(m_kind.totals[i].label + m_kind.totals[i].text(t.sums.value(i)));
        // Kept only once the list and all labels are updated; an exception before this leaves the
        // filter of the last successful query.
        m_filter = filter;
    });
}

void TfrmQueryList::showDetail()
{
    // Kinds without a detail list have no m_detail, and without a current row there is no id to
    // look up.
    if (!m_detail || !m_frame->hasRow())
        return;
    m_detail->setQuery(QueryLists(m_ctx.dm, m_kind).detail(m_frame->currentId()));
}

void TfrmQueryList::exportList()
{
    if (!m_queried)
        return;
    // The title names the pickers' dates whether or not the date box is ticked.
    std::pair<QString, QString> dates;
    if (fromDate())
        dates = {fromDate()->date().toString(DateFormat), toDate()->date().toString(DateFormat)};
    guarded(this, [&] {
        // The model's own query carries the order the list was loaded with, so later changes to
        // the sort boxes do not reach the workbook.
        exportAndOpen(this, QueryLists(m_ctx.dm, m_kind).workbook(m_frame->model()->query(), m_filter, dates));
    });
}

void TfrmQueryList::print()
{
    // The rows of the last query, in the order the sort controls give now.
    if (m_queried && m_kind.printable)
        printList(m_ctx, this, m_kind.window, QueryLists(m_ctx.dm, m_kind).list(m_filter, sortItem(), descending()));
}

} // namespace orvalo
