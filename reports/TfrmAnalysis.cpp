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
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>
#include <numeric>

namespace orvalo {

namespace {

// The charts plot doubles; sums and shares are worked out in WideMoney before this conversion.
double yuan(WideMoney m)
{
    return m.toDouble();
}

// A colour for each of n slices, no two alike: the n hues spread evenly round the wheel, and
// neighbouring slices far apart on it (a step of about three eighths of the wheel), with three
// lightnesses in turn so that close hues still differ.
QColor sliceColour(int i, int n)
{
    // The step must share no factor with n, or i * step would come back to a used hue before all n
    // are taken. For n = 8 it is 28 / 8 = 3, giving hues 0, 3, 6, 1, 4, 7, 2, 5. For n = 6 it
    // starts at 2 and climbs to 5.
    int step = qMax(1, (3 * n + 4) / 8);
    while (std::gcd(step, n) != 1)
        ++step;
    // The fmod brings the hue back into the 0 to 1 range that fromHsvF accepts: with n = 8, slice
    // 2 gets 0.58 + 6/8 = 1.33, which becomes 0.33.
    const double hue = std::fmod(0.58 + double((i * step) % qMax(1, n)) / qMax(1, n), 1.0);
    const float values[] = {0.95f, 0.70f, 0.82f};
    const float saturations[] = {0.55f, 0.80f, 0.68f};
    return QColor::fromHsvF(float(hue), saturations[i % 3], values[i % 3]);
}

// A chart that gives its tab to the plot: no legend of its own, thin margins.
void fillTab(QChart *chart)
{
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
}

// The groups along the bottom and the amounts up the side.
void addAxes(QChart *chart, QAbstractSeries *series, const QStringList &groups)
{
    auto *x = new QBarCategoryAxis(chart);
    x->append(groups);
    // Many groups stand upright, each in its own column, so none overlaps or falls off the edge.
    if (groups.size() > 6)
        x->setLabelsAngle(-90);
    x->setTruncateLabels(false);
    auto *y = new QValueAxis(chart);
    y->setLabelFormat(QStringLiteral("%.2f"));
    // An axis has to belong to the chart before a series can attach to it, and the caller must
    // already have added the series.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    // Comes after attaching, because it rounds the range that the axis takes from the series.
    y->applyNiceNumbers();
}

} // namespace

// Only a reference to kind is kept, so it must outlive the window. The dates start unticked, and
// no print button is made.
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
        fillTab(chart);
        // The view takes ownership of the chart, and the tab widget later takes the view or the
        // page around it, so none of them needs a parent here.
        auto *view = new QChartView(chart);
        view->setRenderHint(QPainter::Antialiasing);
        view->setFrameShape(QFrame::NoFrame);
        m_charts << chart;
        // The chart is already in the list, so the size is 1 for the bars and 2 for the line,
        // whose views become tabs directly. The pie makes it 3 and goes on to get its legend.
        if (m_charts.size() < 3) {
            m_tabs->addTab(view, tab);
            continue;
        }
        // The pie's legend: every group with its colour and share, scrolling when there are many,
        // in place of labels on the slices, which would overlap.
        m_legend = new QListWidget;
        m_legend->setSelectionMode(QAbstractItemView::NoSelection);
        m_legend->setFocusPolicy(Qt::NoFocus);
        m_legend->setFrameShape(QFrame::NoFrame);
        m_legend->setFixedWidth(220);
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(view, 1);
        row->addWidget(m_legend);
        m_tabs->addTab(page, tab);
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

// Defaulted here, where ReportControls is a complete type that unique_ptr can delete.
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
            // Everything shown changes after this call has succeeded; if it throws, the grid,
            // labels, charts and stored result all stay those of the previous computation.
            const AnalysisResult r = AnalysisResult::compute(Statistics(m_ctx.dm), m_kind.side, item, filter);
            m_model->setRows(r.sums.groups);
            // This counts the groups, not the entries summed in them.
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
    // Series go before axes. removeAllSeries deletes the series, but removeAxis hands the axis
    // back to the caller, so it must be deleted here or old axes would pile up with each
    // computation.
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
    // The x value is the group's index because a category axis centres category i on i; point 2
    // thus stands over the third label.
    for (int i = 0; i < groups.size(); ++i)
        line->append(i, yuan(groups[i].amount));
    m_charts[1]->addSeries(line);
    addAxes(m_charts[1], line, labels);

    auto *pie = new QPieSeries;
    m_legend->clear();
    // The whole must be summed before the loop below, since each share is a part of it.
    WideMoney whole;
    for (const GroupRow &g : groups)
        whole += g.amount;
    for (int i = 0; i < groups.size(); ++i) {
        const QString share = shareText(groups[i].amount, whole);
        // The slice's label is not drawn on the pie; it carries the group and share to the legend
        // entry made below, which also takes its swatch from the slice's colour.
        QPieSlice *slice = pie->append(groups[i].group + QStringLiteral("  ") + share, yuan(groups[i].amount));
        slice->setColor(sliceColour(i, int(groups.size())));
        slice->setBorderColor(Qt::white);
        QPixmap swatch(14, 14);
        swatch.fill(slice->color());
        m_legend->addItem(new QListWidgetItem(QIcon(swatch), slice->label()));
    }
    pie->setLabelsVisible(false);
    pie->setPieSize(0.9);
    m_charts[2]->addSeries(pie);
}

// Exports the last computed result, even if the conditions have been changed since.
void TfrmAnalysis::exportBook()
{
    if (m_result)
        guarded(this, [&] { exportAndOpen(this, StatisticsWorkbooks(m_ctx.dm).analysis(*m_result)); });
}

} // namespace orvalo
