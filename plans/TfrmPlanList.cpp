/*
 * Builds a window that filters plans not yet executed, lists them with their count and sum, and
 * then deletes and exports them or executes them, depending on the Kind it is given. A query
 * copies the conditions and the plan kind out of the widgets into m_kept and m_keptKind.
 * Reloading, deleting all, exporting and executing then work from that copy, so editing a
 * condition afterwards has no effect until the next query. Until the first query the list is
 * empty, m_keptKind is null and the actions do nothing.
 */
#include "plans/TfrmPlanList.h"

#include "core/TfrmDM.h"
#include "core/ui/ConditionGrid.h"
#include "core/ui/ListFrame.h"
#include "core/ui/Messages.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/WindowContext.h"
#include "plans/PlanRun.h"
#include "plans/logic/Plans.h"
#include "reports/ExportCommand.h"
#include "reports/logic/ExportLayout.h"
#include "reports/logic/ListRows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvalo {

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// A query that lists nothing, for the list before the first query.
ListQuery nothing(ListQuery q)
{
    // Only the condition is changed, so the empty list keeps its real columns. The text is
    // appended with AND, so the where clause must already hold a condition.
    q.where += QStringLiteral(" AND 0");
    return q;
}

} // namespace

const TfrmPlanList::Kind &TfrmPlanList::view()
{
    // Static because each window keeps a reference to its Kind for its whole life, not a copy.
    static const Kind kind{QStringLiteral("查看计划"), QStringLiteral("Excel"), false};
    return kind;
}

const TfrmPlanList::Kind &TfrmPlanList::execution()
{
    static const Kind kind{QStringLiteral("执行计划"), QStringLiteral("执行"), true};
    return kind;
}

// Defined here, where ConditionGrid is a complete type; the unique_ptr in the header sees only a
// forward declaration and could not delete it there.
TfrmPlanList::~TfrmPlanList() = default;

TfrmPlanList::TfrmPlanList(WindowContext &ctx, const Kind &kind, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_kind(kind)
{
    setWindowTitle(kind.caption);
    auto *group = new QGroupBox(QStringLiteral("查询条件"), this);
    m_conditions = std::make_unique<ConditionGrid>(group, false); // only the user ticks a condition
    const QDate today = ctx.values.today();
    m_conditions->addDateRange(QStringLiteral("计划日期"), today);
    m_conditions->from()->setDate(today);
    m_conditions->to()->setDate(today.addMonths(1));
    // The range is filled in, from today to a month later, but does not filter until the user
    // ticks it.
    tick(QStringLiteral("date"))->setChecked(false);

    auto *kindLine = new QHBoxLayout;
    m_kinds = new QButtonGroup(this);
    for (int i = 0; i < PlanKind::all().size(); ++i) {
        auto *radio = new QRadioButton(PlanKind::all()[i].word, group);
        // The button id is the index in PlanKind::all(); planKind() and setKind() use it to get
        // back to the kind.
        m_kinds->addButton(radio, i);
        kindLine->addWidget(radio);
    }
    kindLine->addStretch();
    m_conditions->addLine(kindLine);
    m_conditions->addNames(QStringLiteral("name"), PlanKind::all().first().nameTitle, ctx.dm,
                           PlanKind::all().first().names);
    m_conditions->addNames(QStringLiteral("account"), QStringLiteral("账户名称"), ctx.dm, LookupKind::Accounts);
    m_conditions->addNames(QStringLiteral("member"), QStringLiteral("家庭成员"), ctx.dm, LookupKind::FamilyMembers);
    m_conditions->addText(QStringLiteral("remark"), QStringLiteral("备        注"));

    auto *queryButton = new QPushButton(QStringLiteral("查询"), this);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    m_third = new QPushButton(kind.thirdButton, this);
    // Stays disabled until the first query(), as there is nothing to export or execute before it.
    m_third->setEnabled(false);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {queryButton, quit, m_third})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(group, 1);
    top->addLayout(buttons);

    m_frame = new ListFrame(
        new PagedTableModel(ctx.dm.db(), nothing(Plans(ctx.dm).listQuery(PlanKind::all().first(), {})), this), nullptr,
        {}, this);
    m_count = new QLabel(QStringLiteral("笔数："), this);
    m_sum = new QLabel(QStringLiteral("合计金额："), this);
    auto *status = new QHBoxLayout;
    status->addWidget(m_count);
    status->addWidget(m_sum);
    status->addStretch();
    // The progress bar exists only in the executing window; in the other one m_progress stays
    // null, so code shared by both must not use it unchecked.
    if (kind.executes) {
        m_progress = new QProgressBar(this);
        m_progress->setValue(0);
        status->addWidget(m_progress, 1);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_frame, 1);
    layout->addLayout(status);

    // idClicked is emitted for user clicks, not for setChecked(). So the setChecked() in setKind()
    // does not come back here, and checking the first button below starts no query while the
    // window is being built.
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int index) {
        setKind(index);
        query();
    });
    connect(queryButton, &QPushButton::clicked, this, &TfrmPlanList::query);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_third, &QPushButton::clicked, this, &TfrmPlanList::thirdClick);
    m_kinds->button(0)->setChecked(true);
}

QCheckBox *TfrmPlanList::tick(const QString &key) const
{
    return m_conditions->tick(key);
}

QComboBox *TfrmPlanList::box(const QString &key) const
{
    return m_conditions->box(key);
}

QDateEdit *TfrmPlanList::fromDate() const
{
    return m_conditions->from();
}

QDateEdit *TfrmPlanList::toDate() const
{
    return m_conditions->to();
}

QLineEdit *TfrmPlanList::remarkEdit() const
{
    return m_conditions->text(QStringLiteral("remark"));
}

const PlanKind &TfrmPlanList::planKind() const
{
    // checkedId() is -1 when no button is checked; qMax turns that into 0, the first kind.
    return PlanKind::all()[qMax(0, m_kinds->checkedId())];
}

// The name condition's caption and list follow the kind.
void TfrmPlanList::setKind(int index)
{
    m_kinds->button(index)->setChecked(true);
    const PlanKind &kind = PlanKind::all()[index];
    tick(QStringLiteral("name"))->setText(kind.nameTitle);
    QComboBox *names = box(QStringLiteral("name"));
    names->clear();
    names->addItems(m_ctx.dm.names(kind.names));
    // Filling an empty combo box selects its first item, so the selection is cleared again to
    // avoid suggesting a name the user did not choose.
    names->setCurrentIndex(-1);
}

// Reads the widgets into a filter. A condition that is not ticked leaves its field as EntryFilter
// initialises it; a ticked one is copied as it stands, even when its text is empty.
EntryFilter TfrmPlanList::conditions() const
{
    EntryFilter f;
    if (tick(QStringLiteral("date"))->isChecked()) {
        f.period = EntryFilter::Period::Between;
        // Dates travel as text with zero-padded parts, so 5 March 2024 becomes "2024-03-05" and
        // text order equals date order.
        f.from = fromDate()->date().toString(DateFormat);
        f.to = toDate()->date().toString(DateFormat);
    }
    if (tick(QStringLiteral("name"))->isChecked())
        f.category = box(QStringLiteral("name"))->currentText();
    if (tick(QStringLiteral("account"))->isChecked())
        f.account = box(QStringLiteral("account"))->currentText();
    if (tick(QStringLiteral("member"))->isChecked())
        f.member = box(QStringLiteral("member"))->currentText();
    if (tick(QStringLiteral("remark"))->isChecked())
        f.remark = remarkEdit()->text();
    return f;
}

void TfrmPlanList::query()
{
    // Kept together and before reload(), which reads both. The pointer refers to an element of
    // PlanKind::all(), so that list must stay in place as long as the window lives.
    m_kept = conditions();
    m_keptKind = &planKind();
    reload();
    if (m_queried)
        return;
    // The steps below run once per window; repeating them on each query would add the popup items
    // again.
    m_queried = true;
    m_third->setEnabled(true);
    if (!m_kind.executes) {
        m_frame->addPopupItem(QStringLiteral("删除选中计划 &D"), [this] { removeCurrent(); });
        m_frame->addPopupItem(QStringLiteral("全部删除 &A"), [this] { removeAll(); }, false);
    }
}

void TfrmPlanList::reload()
{
    // The list and the totals come from the same kept kind and conditions, so the count and sum
    // describe the rows shown and not what the widgets say now.
    guarded(this, [&] {
        Plans plans(m_ctx.dm);
        m_frame->setQuery(plans.listQuery(*m_keptKind, m_kept));
        showPlanTotals(m_count, m_sum, plans.totals(*m_keptKind, m_kept));
    });
}

void TfrmPlanList::thirdClick()
{
    // Before the first query m_keptKind is null, and both branches dereference it.
    if (!m_queried)
        return;
    if (m_kind.executes)
        execute();
    else
        guarded(this, [this] { exportList(); });
}

void TfrmPlanList::removeCurrent()
{
    // Also covers a list without a current row, where there is no id to delete.
    if (!m_queried || !m_frame->hasRow())
        return;
    const qint64 id = m_frame->currentId();
    if (!guarded(this, [&] { Plans(m_ctx.dm).remove(id); }))
        return;
    Messages::info(this, QStringLiteral("数据删除成功！"));
    reload();
}

void TfrmPlanList::removeAll()
{
    // The order matters: before a query the user is not even asked, and nothing is deleted unless
    // the question is answered with yes.
    if (!m_queried
        || !Messages::ask(this, QStringLiteral("确认要全部删除吗？该删除将不可恢复！"), QStringLiteral("删除")))
        return;
    // Deletes by the kept kind and conditions rather than by the rows loaded in the grid, so what
    // was queried counts, not what has been scrolled into view or typed since.
    if (!guarded(this, [&] { Plans(m_ctx.dm).removeListed(*m_keptKind, m_kept); }))
        return;
    Messages::info(this, QStringLiteral("数据删除成功！"));
    reload();
}

void TfrmPlanList::exportList()
{
    Plans plans(m_ctx.dm);
    const Plans::Totals t = plans.totals(*m_keptKind, m_kept);
    QStringList columns;
    // Hidden columns serve the grid only and are left out, so the remaining ones must match the
    // export layout in number and order.
    for (const ListQuery::Column &c : m_frame->model()->query().columns)
        if (!c.hidden)
            columns << c.sql;
    // The sum may be absent, in which case its total is exported as an empty text instead of a
    // zero.
    ListExport e = ExportLayout::of(QStringLiteral("TfrmPlan_V"))
                       .describe(m_ctx.values.CurrentBook, {}, listRows(m_ctx.dm.db(), m_frame->model()->query(), columns),
                                 {QString::number(t.count), t.sum ? t.sum->toPlain() : QString()});
    // Relies on the name being the fourth column of this layout; moving it there means changing
    // this index too.
    e.columns[3].header = m_keptKind->nameTitle; // the name column is titled by the kind
    exportAndOpen(this, e);
}

void TfrmPlanList::execute()
{
    // The rows listed now, each executed only if it is still not executed when the run writes.
    QList<qint64> ids;
    if (!guarded(this, [&] { ids = Plans(m_ctx.dm).listedIds(*m_keptKind, m_kept); }))
        return;
    // Only a run that reports success refreshes the list and totals; otherwise they stay as they
    // were.
    if (executePlans(this, m_ctx, m_progress, ids))
        reload();
}

void TfrmPlanList::closeEvent(QCloseEvent *event)
{
    // Only the executing window does this, and the callback is optional, so it is tested before
    // the call.
    if (m_kind.executes && m_ctx.mySum)
        m_ctx.mySum();
    QWidget::closeEvent(event);
}

} // namespace orvalo
