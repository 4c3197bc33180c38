#include "reports/TfrmAnalysis.h"

#include "core/ui/Messages.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "reports/ExportCommand.h"
#include "reports/GroupRowsModel.h"
#include "reports/ReportControls.h"
#include "reports/logic/StatisticsWorkbooks.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

namespace orvalo {

namespace {

double yuan(WideMoney m)
{
    return m.toDouble();
}

// The groups along the bottom and the amounts up the side.
void addAxes(QChart *chart, QAbstractSeries *series, const QStringList &groups)
{
    auto *x = new QBarCategoryAxis(chart);
    x->append(groups);
    if (groups.size() > 6)
        x->setLabelsAngle(-45); // many days or months stay readable
    x->setTruncateLabels(false);
    auto *y = new QValueAxis(chart);
    y->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    y->applyNiceNumbers();
}

} // namespace

TfrmAnalysis::TfrmAnalysis(WindowContext &ctx, const AnalysisKind &kind, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_kind(kind),
      m_controls(std::make_unique<ReportControls>(this, ctx, QStringLiteral("查询条件"), kind.dateTick, false))
{
    setWindowTitle(kind.caption);
    m_controls->addNames(QStringLiteral("name"), kind.categoryTick, kind.categories, kind.categoryTable,
                         kind.categoryColumn);
    m_controls->addAccountAndMember();
    m_controls->addItems(QStringLiteral("group"), QStringLiteral("统计的项"), kind.items(), kind.firstItem());
    connect(m_controls->computeButton(), &QPushButton::clicked, this, &TfrmAnalysis::compute);
    connect(m_controls->exportButton(), &QPushButton::clicked, this, &TfrmAnalysis::exportBook);

    m_model = new GroupRowsModel(QStringLiteral("统计的项"), QString(), QStringLiteral("金额"), this);
    m_grid = GroupRowsModel::grid(m_model, 120, this);
    m_grid->setFixedWidth(296);
    m_tabs = new QTabWidget(this);
    for (const QString &tab : {QStringLiteral("柱图"), QStringLiteral("折线图"), QStringLiteral("饼图")}) {
        auto *chart = new QChart;
        chart->setTitle(kind.caption);
        chart->setPlotAreaBackgroundBrush(Qt::white);
        chart->setPlotAreaBackgroundVisible(true);
        auto *view = new QChartView(chart, m_tabs);
        view->setRenderHint(QPainter::Antialiasing);
        m_tabs->addTab(view, tab);
        m_charts << chart;
    }
    m_tabs->setCurrentIndex(0);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid);
    middle->addWidget(m_tabs, 1);

    m_count = new QLabel(QStringLiteral("数量："), this);
    m_amount = new QLabel(QStringLiteral("合计金额："), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addSpacing(24);
    bottom->addWidget(m_amount);
    bottom->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_controls->top());
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
}

TfrmAnalysis::~TfrmAnalysis() = default;

QComboBox *TfrmAnalysis::groupBox() const
{
    return m_controls->box(QStringLiteral("group"));
}

void TfrmAnalysis::compute()
{
    const QString item = groupBox()->currentText();
    const ReportFilter filter = m_controls->filter();
    validated(
        this,
        [&] {
            const AnalysisResult r = AnalysisResult::compute(Statistics(m_ctx.dm), m_kind.side, item, filter);
            m_model->setRows(r.sums.groups);
            m_count->setText(QStringLiteral("数量：") + QString::number(r.sums.groups.size()));
            m_amount->setText(QStringLiteral("合计金额：") + displayOrEmpty(r.sums.totals.amount));
            m_result = r;
            m_controls->exportButton()->setEnabled(true);
            drawCharts(r.sums.groups);
        },
        {{QStringLiteral("group"), groupBox()}});
}

void TfrmAnalysis::drawCharts(const QList<GroupRow> &groups)
{
    // Every chart draws the one result: one bar, point or slice per group, in the grid's order.
    QStringList labels;
    for (const GroupRow &g : groups)
        labels << g.group;
    for (QChart *chart : std::as_const(m_charts)) {
        chart->removeAllSeries();
        for (QAbstractAxis *axis : chart->axes())
            chart->removeAxis(axis), delete axis;
    }

    auto *bars = new QBarSet(m_kind.caption);
    for (const GroupRow &g : groups)
        *bars << yuan(g.amount);
    auto *barSeries = new QBarSeries;
    barSeries->append(bars);
    m_charts[0]->addSeries(barSeries);
    addAxes(m_charts[0], barSeries, labels);

    auto *line = new QLineSeries;
    line->setName(m_kind.caption);
    line->setPointsVisible(true);
    for (int i = 0; i < groups.size(); ++i)
        line->append(i, yuan(groups[i].amount));
    m_charts[1]->addSeries(line);
    addAxes(m_charts[1], line, labels);

    auto *pie = new QPieSeries;
    for (const GroupRow &g : groups)
        pie->append(g.group, yuan(g.amount));
    pie->setLabelsVisible(true);
    pie->setPieSize(0.6); // room for the slices' labels
    m_charts[2]->addSeries(pie);
    m_charts[2]->legend()->setAlignment(Qt::AlignRight);
}

void TfrmAnalysis::exportBook()
{
    if (m_result)
        guarded(this, [&] { exportAndOpen(this, StatisticsWorkbooks(m_ctx.dm).analysis(*m_result)); });
}

} // namespace orvalo
