#pragma once

#include "reports/logic/PeriodReport.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QStandardItemModel;
class QTableView;

namespace orvalo {

class ReportControls;
struct WindowContext;

// The monthly and yearly report windows: a period and conditions, one row per calendar month (year),
// the totals, print and export. TfrmSZ_M and TfrmSZ_Y name its two configurations.
class TfrmSZ : public QWidget
{
    Q_OBJECT
public:
    TfrmSZ(WindowContext &ctx, const PeriodKind &kind, QWidget *parent = nullptr);
    ~TfrmSZ() override;

    void compute();    // 统计
    void exportList(); // Excel
    void print();      // 打印

    ReportControls &controls() const { return *m_controls; }
    QTableView *grid() const { return m_grid; }
    QProgressBar *progress() const { return m_progress; }
    QList<QLabel *> totalLabels() const { return m_labels; }
    const std::optional<PeriodReport> &result() const { return m_report; }

private:
    void fill(const PeriodReport &report);

    WindowContext &m_ctx;
    const PeriodKind &m_kind;
    std::unique_ptr<ReportControls> m_controls;
    QProgressBar *m_progress;
    QTableView *m_grid;
    QStandardItemModel *m_model;
    QList<QLabel *> m_labels;
    std::optional<PeriodReport> m_report;
};

} // namespace orvalo
