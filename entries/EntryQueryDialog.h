#pragma once

#include "core/LookupKind.h"
#include "entries/logic/EntryFilter.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace orvalo {

class ConditionGrid;
class TfrmDM;

// The query dialog of a posting window: a date range, name lists and the remark, each with a
// tick box that the control ticks when it is used. "查询" hands the ticked conditions to the
// window as its new list filter.
class EntryQueryDialog : public QDialog
{
    Q_OBJECT
public:
    struct NameCondition
    {
        QString key;  // "category", "account" or "member"
        QString tick; // the tick box's caption
        LookupKind names;
        QString nameColumn, table; // typing completes from these; empty: a plain choice list
    };

    EntryQueryDialog(TfrmDM &dm, const QString &caption, const QString &dateTick,
                     const QList<NameCondition> &names, std::function<void(const EntryFilter &)> apply,
                     QWidget *parent = nullptr);

    ~EntryQueryDialog() override;

    // The filter of the ticked conditions.
    EntryFilter filter() const;

    QDateEdit *fromDate() const;
    QDateEdit *toDate() const;
    QCheckBox *tick(const QString &key) const;
    QComboBox *box(const QString &key) const;
    QLineEdit *remarkEdit() const;
    QPushButton *queryButton() const { return m_query; }
    QPushButton *closeButton() const { return m_close; }

private:
    std::unique_ptr<ConditionGrid> m_conditions;
    QPushButton *m_query, *m_close;
};

} // namespace orvalo
