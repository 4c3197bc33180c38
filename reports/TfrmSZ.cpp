/*
 * Turns a date period and the account and member conditions into a table with one row per period,
 * six totals, a workbook and a printout. compute() is the entry to the rest: it builds a
 * PeriodReport, fill() shows it, and m_report then keeps it for exportList() and print(). Those
 * two work from the stored result and not from the conditions as they now stand, so a changed date
 * has no effect on them until compute() has run again.
 */
#include "reports/TfrmSZ.h"

#include "BuildSettings.h"
#include "core/TfrmDM.h"
#include "core/ValidationError.h"
#include "core/ui/Messages.h"
#include "core/ui/WindowContext.h"
#include "reports/ExportCommand.h"
#include "reports/PrintCommand.h"
#include "reports/ReportControls.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace orvalo {

namespace {

// The order is shared with the values list in fill(), which pairs the two by index; a label added
// or moved here needs the same change there.
const QStringList LabelTexts = {QStringLiteral("数量："),     QStringLiteral("收入合计："), QStringLiteral("收入笔数："),
                                QStringLiteral("支出合计："), QStringLiteral("支出笔数："), QStringLiteral("结余合计：")};

} // namespace

// Defined here because unique_ptr needs the complete ReportControls to delete it, and the header
// only forward-declares that class.
TfrmSZ::~TfrmSZ() = default;

TfrmSZ::TfrmSZ(WindowContext &ctx, const PeriodKind &kind, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_kind(kind)
{
    setWindowTitle(kind.caption);
    m_controls = std::make_unique<ReportControls>(this, ctx, QStringLiteral("查询条件"), QStringLiteral("统计日期"), true, true);
    const auto [from, to] = kind.initialPeriod(ctx.values.today());
    m_controls->from()->setDate(from);
    m_controls->to()->setDate(to);
    m_controls->addAccountAndMember();
    connect(m_controls->computeButton(), &QPushButton::clicked, this, &TfrmSZ::compute);
    connect(m_controls->exportButton(), &QPushButton::clicked, this, &TfrmSZ::exportList);
    connect(m_controls->printButton(), &QPushButton::clicked, this, &TfrmSZ::print);

    m_progress = new QProgressBar(this);
    m_progress->setMaximumHeight(6);
    m_progress->setTextVisible(false);
    m_progress->setValue(0);

    // The column count and headers are fixed by the kind at construction; later runs replace rows
    // only.
    m_model = new QStandardItemModel(0, kind.headers().size(), this);
    m_model->setHorizontalHeaderLabels(kind.headers());
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *status = new QHBoxLayout;
    for (const QString &text : LabelTexts) {
        m_labels << new QLabel(text, this);
        status->addWidget(m_labels.last());
    }
    status->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_controls->top());
    layout->addWidget(m_progress);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);
}

// The new report is shown first and moved into m_report afterwards, since fill() could not read it
// once moved. If the statistics throw, the previous table and stored report both stay, and a
// ValidationError ends as an information box.
void TfrmSZ::compute()
{
    // The period always applies, ticked or not; the filter gives the account and member.
    const ReportFilter filter = m_controls->filter();
    try {
        guarded(this, [&] {
            PeriodReport report(m_kind, Statistics(m_ctx.dm).periods(m_kind.yearly, m_controls->from()->date(),
                                                                     m_controls->to()->date(), filter));
            fill(report);
            m_report.emplace(std::move(report));
            m_controls->exportButton()->setEnabled(true);
            m_controls->printButton()->setEnabled(true);
        });
    } catch (const ValidationError &e) {
        Messages::info(this, e.message);
    }
}

void TfrmSZ::fill(const PeriodReport &report)
{
    const int n = report.rows().size();
    // The maximum is at least 1 because QProgressBar treats a range of 0 to 0 as a busy indicator.
    m_progress->setRange(0, std::max(n, 1));
    // Removing the rows keeps the header labels, which clear() on the model would drop as well.
    m_model->removeRows(0, m_model->rowCount());
    for (int r = 0; r < n; ++r) {
        QList<QStandardItem *> items;
        const QStringList cells = report.displayed(r);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QStandardItem(cells.at(c));
            // The first cell names the period and stays left-aligned; the figures after it line up
            // on the right.
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        m_model->appendRow(items);
        m_progress->setValue(r + 1);
    }
    const PeriodReport::Totals &t = report.totals();
    const QStringList values = {QString::number(n),          t.income.toDisplay(),  QString::number(t.incomeCount),
                                t.expense.toDisplay(),        QString::number(t.expenseCount), t.surplus.toDisplay()};
    for (int i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setText(LabelTexts.at(i) + values.at(i));
}

void TfrmSZ::exportList()
{
    // Before the first successful compute() there is no report and the call does nothing.
    if (m_report)
        exportAndOpen(this, m_report->workbook(m_ctx.values.CurrentBook));
}

void TfrmSZ::print()
{
    if (!m_report)
        return;
    const PeriodReport &report = *m_report;
    // The lambda borrows the report held in m_report, so it has to run before another compute()
    // replaces it. The print time is taken when the lambda runs.
    printReport(m_ctx, this, [&report] {
        return report.report(QDateTime::currentDateTime(), QString::fromUtf8(build::WebSite));
    });
}

} // namespace orvalo
