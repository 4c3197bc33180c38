#pragma once

#include "reports/logic/StatisticsResults.h"

#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QTableView;

namespace orvalo {

class GroupRowsModel;
class ReportControls;
struct WindowContext;

// "收支统计表": income and expense grouped by one item, side by side, with their totals and the
// workbook that adds the surplus and the accounts' balances.
class TfrmPage1 : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmPage1(WindowContext &ctx, QWidget *parent = nullptr);
    ~TfrmPage1() override;

    void compute();    // 统计
    void exportBook(); // Excel

    ReportControls &controls() const { return *m_controls; }
    QComboBox *sortBox() const;
    QComboBox *groupBox() const;
    GroupRowsModel *model(EntrySide side) const;
    QTableView *grid(EntrySide side) const;
    QLabel *countLabel(EntrySide side) const;
    QLabel *amountLabel(EntrySide side) const;

private:
    struct Half
    {
        GroupRowsModel *model;
        QTableView *grid;
        QLabel *count, *amount;
    };
    const Half &half(EntrySide side) const { return side == EntrySide::Income ? m_income : m_expense; }

    WindowContext &m_ctx;
    std::unique_ptr<ReportControls> m_controls;
    Half m_income, m_expense;
    std::optional<IncomeExpenseResult> m_result;
};

} // namespace orvalo
