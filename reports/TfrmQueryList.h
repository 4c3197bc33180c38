#pragma once

#include "reports/logic/QueryKind.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvalo {

class ConditionGrid;
class ListFrame;
struct WindowContext;

// A query-and-print window: conditions, sort, the list with its totals, the records under the
// chosen row, export and print. One class for them all; TfrmP_In, TfrmP_Out, TfrmP_A, TfrmP_B,
// TfrmP_D, TfrmTZ_Qu, the record queries TfrmBR_Q, TfrmDR_Q, TfrmTR_Q and TfrmA_Q name its configurations.
class TfrmQueryList : public QWidget
{
    Q_OBJECT
public:
    TfrmQueryList(WindowContext &ctx, const QueryKind &kind, QWidget *parent = nullptr);
    ~TfrmQueryList() override;

    void query();      // 查询
    void exportList(); // Excel
    void print();      // 打印
    void showDetail(); // the records of the current row

    const QueryKind &kind() const { return m_kind; }
    const QueryFilter &filter() const { return m_filter; }
    ListFrame *frame() const { return m_frame; }
    ListFrame *detailFrame() const { return m_detail; }
    QCheckBox *tick(const QString &key) const;
    QComboBox *box(const QString &key) const;
    QDateEdit *fromDate() const;
    QDateEdit *toDate() const;
    QLineEdit *remarkEdit() const;
    QComboBox *sortBox() const { return m_sort; }
    QComboBox *directionBox() const { return m_direction; }
    QPushButton *exportButton() const { return m_exportButton; }
    QPushButton *printButton() const { return m_printButton; }
    QList<QLabel *> totalLabels() const { return m_labels; }

protected:
    // Lists the rows and totals of the conditions as they stand; Excel and print stay as they are.
    bool refresh();

private:
    QueryFilter conditions() const;
    QString sortItem() const;
    bool descending() const;

    WindowContext &m_ctx;
    const QueryKind &m_kind;
    QueryFilter m_filter;
    bool m_queried = false;
    std::unique_ptr<ConditionGrid> m_conditions;
    QComboBox *m_sort = nullptr, *m_direction = nullptr;
    QPushButton *m_exportButton, *m_printButton;
    ListFrame *m_frame;
    ListFrame *m_detail = nullptr;
    QList<QLabel *> m_labels;
};

} // namespace orvalo
