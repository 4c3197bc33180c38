#pragma once

#include "entries/logic/EntryFilter.h"

#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orvalo {

class ConditionGrid;
class ListFrame;
struct PlanKind;
struct WindowContext;

// The plan list windows: conditions, the not-executed plans of a kind with their count and sum,
// and a third button. TfrmPlan_V exports and deletes; TfrmPlan_EX executes.
class TfrmPlanList : public QWidget
{
    Q_OBJECT
public:
    // What the two windows differ in.
    struct Kind
    {
        QString caption;      // "查看计划" / "执行计划"
        QString thirdButton;  // "Excel" / "执行"
        bool executes;
    };
    static const Kind &view();
    static const Kind &execution();

    TfrmPlanList(WindowContext &ctx, const Kind &kind, QWidget *parent = nullptr);
    ~TfrmPlanList() override;

    void query();         // 查询, and a kind radio button clicked
    void thirdClick();    // Excel / 执行
    void removeCurrent(); // 删除选中计划 &D
    void removeAll();     // 全部删除 &A

    const PlanKind &planKind() const;
    QButtonGroup *kinds() const { return m_kinds; }
    QCheckBox *tick(const QString &key) const; // "date", "name", "account", "member", "remark"
    QComboBox *box(const QString &key) const;
    QDateEdit *fromDate() const;
    QDateEdit *toDate() const;
    QLineEdit *remarkEdit() const;
    QPushButton *thirdButton() const { return m_third; }
    ListFrame *frame() const { return m_frame; }
    QLabel *countLabel() const { return m_count; }
    QLabel *sumLabel() const { return m_sum; }
    QProgressBar *progressBar() const { return m_progress; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    EntryFilter conditions() const;
    void setKind(int index);
    // Lists the rows of the kept conditions again.
    void reload();
    void exportList();
    void execute();

    WindowContext &m_ctx;
    const Kind &m_kind;
    std::unique_ptr<ConditionGrid> m_conditions;
    QButtonGroup *m_kinds;
    QPushButton *m_third;
    ListFrame *m_frame;
    QLabel *m_count, *m_sum;
    QProgressBar *m_progress = nullptr;
    bool m_queried = false;
    const PlanKind *m_keptKind = nullptr;
    EntryFilter m_kept;
};

} // namespace orvalo
