#pragma once

#include "reports/logic/StatisticsResults.h"

#include <QWidget>
#include <memory>
#include <optional>

class QTableView;

namespace orvalo {

class GroupRowsModel;
class ReportControls;
struct WindowContext;

// "债务债权统计表": open debts by creditor and open credits by debtor, side by side, and their workbook.
class TfrmPage2 : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmPage2(WindowContext &ctx, QWidget *parent = nullptr);
    ~TfrmPage2() override;

    void compute();    // 统计
    void exportBook(); // Excel

    ReportControls &controls() const { return *m_controls; }
    GroupRowsModel *model(bool debts) const { return debts ? m_debts : m_credits; }
    QTableView *grid(bool debts) const { return debts ? m_debtGrid : m_creditGrid; }

protected:
    // "统计" is the default button: Enter that no control takes computes.
    void keyPressEvent(QKeyEvent *event) override;

private:
    WindowContext &m_ctx;
    std::unique_ptr<ReportControls> m_controls;
    GroupRowsModel *m_debts, *m_credits;
    QTableView *m_debtGrid, *m_creditGrid;
    std::optional<OpenAmountResult> m_result;
};

} // namespace orvalo
