#pragma once

#include "reports/logic/FundFlowLog.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvalo {

class ListFrame;
struct WindowContext;

// "资金流动日志": the open book's fund-flow log, filtered, sorted and totalled, with its four
// maintenance commands, export and print.
class TfrmPage3 : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmPage3(WindowContext &ctx, QWidget *parent = nullptr);

    // Opened for one account or one member: that condition ticked and loaded at once.
    void showAccount(const QString &account);
    void showMember(const QString &member);
    // Opens the log as the working window for one account or member (the account and family
    // windows' command and double-click).
    static void openForAccount(WindowContext &ctx, const QString &account);
    static void openForMember(WindowContext &ctx, const QString &member);

    void query();          // 查询
    void exportList();     // Excel
    void print();          // 打印: the preview of the listed rows
    void removeCurrent();  // 删除当前选中日志
    void removeAll();      // 删除所有日志
    void editCurrent();    // 修改日志
    void recompute();      // 重新计算本次余额

    const LogFilter &filter() const { return m_filter; }
    ListFrame *frame() const { return m_frame; }
    QCheckBox *tick(const QString &key) const;
    QComboBox *box(const QString &key) const;
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QCheckBox *sortTick() const { return m_sortTick; }
    QComboBox *sortBox() const { return m_sort; }
    QPushButton *queryButton() const { return m_queryButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    QPushButton *printButton() const { return m_printButton; }
    QList<QLabel *> statusLabels() const { return m_labels; }

private:
    LogFilter conditions() const;
    void load();
    void attachPopup();

    WindowContext &m_ctx;
    LogFilter m_filter;
    std::pair<bool, QString> m_shownOrder; // the sort tick and item the list was loaded with
    bool m_loaded = false, m_popupAttached = false;
    QDateEdit *m_from, *m_to;
    QHash<QString, QCheckBox *> m_ticks;
    QHash<QString, QComboBox *> m_boxes;
    QLineEdit *m_remark;
    QCheckBox *m_sortTick;
    QComboBox *m_sort;
    QPushButton *m_queryButton, *m_exportButton, *m_printButton;
    ListFrame *m_frame;
    QList<QLabel *> m_labels;
};

} // namespace orvalo
