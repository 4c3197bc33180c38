#pragma once

#include "reports/logic/AnalysisKind.h"
#include "reports/logic/StatisticsResults.h"

#include <QWidget>
#include <memory>
#include <optional>

class QChart;
class QComboBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QTableView;

namespace orvalo {

class GroupRowsModel;
class ReportControls;
struct WindowContext;

// An analysis window: the sums of income or expense by one item as a grid and as bar, line and
// pie charts sharing the one result, and its workbook. TfrmE_I and TfrmE_O name its configurations.
class TfrmAnalysis : public QWidget
{
    Q_OBJECT
public:
    TfrmAnalysis(WindowContext &ctx, const AnalysisKind &kind, QWidget *parent = nullptr);
    ~TfrmAnalysis() override;

    void compute();    // 统计
    void exportBook(); // Excel

    const AnalysisKind &kind() const { return m_kind; }
    ReportControls &controls() const { return *m_controls; }
    QComboBox *groupBox() const;
    GroupRowsModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QTabWidget *tabs() const { return m_tabs; }
    QChart *chart(int tab) const { return m_charts.value(tab); }
    QLabel *countLabel() const { return m_count; }
    QListWidget *pieLegend() const { return m_legend; } // one entry per group with its share
    QLabel *amountLabel() const { return m_amount; }

private:
    void drawCharts(const QList<GroupRow> &groups);

    WindowContext &m_ctx;
    const AnalysisKind &m_kind;
    std::unique_ptr<ReportControls> m_controls;
    GroupRowsModel *m_model;
    QTableView *m_grid;
    QTabWidget *m_tabs;
    QList<QChart *> m_charts; // 柱图, 折线图, 饼图
    QListWidget *m_legend = nullptr;
    QLabel *m_count, *m_amount;
    std::optional<AnalysisResult> m_result;
};

} // namespace orvalo
