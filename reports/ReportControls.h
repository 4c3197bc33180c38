#pragma once

#include "core/LookupKind.h"
#include "reports/logic/Statistics.h"

#include <memory>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace orvalo {

class ConditionGrid;
struct WindowContext;

// What the statistics and analysis windows share above their grids: the conditions group box with
// the two dates and the names they filter on, and the buttons "统计", "Excel" (off until the first
// computation), "打印" for the windows that print (off as "Excel" is) and "退出".
class ReportControls
{
public:
    ReportControls(QWidget *window, WindowContext &ctx, const QString &groupTitle, const QString &dateTick,
                   bool dateTicked, bool printable = false);
    ~ReportControls();

    // A name condition whose typing completes from the table's column ("name" filters the category).
    void addNames(const QString &key, const QString &tick, LookupKind names, const QString &table,
                  const QString &column);
    void addAccountAndMember();
    // An editable list of items with its tick box, ticked at first.
    QComboBox *addItems(const QString &key, const QString &tick, const QStringList &items, const QString &first);

    QHBoxLayout *top() const { return m_top; } // the group box and the buttons
    QCheckBox *tick(const QString &key) const;
    QComboBox *box(const QString &key) const;
    QDateEdit *from() const;
    QDateEdit *to() const;
    QPushButton *computeButton() const { return m_compute; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *printButton() const { return m_print; } // none for the windows that do not print

    // The ticked conditions.
    ReportFilter filter() const;
    // The pickers' dates, ticked or not.
    std::pair<QString, QString> dates() const;

private:
    WindowContext &m_ctx;
    QGroupBox *m_group;
    std::unique_ptr<ConditionGrid> m_grid;
    QHBoxLayout *m_top;
    QPushButton *m_compute, *m_export, *m_print = nullptr;
};

} // namespace orvalo
