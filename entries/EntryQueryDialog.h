#pragma once

#include "core/LookupKind.h"
#include "entries/logic/EntryFilter.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace orvalo {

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

    // The filter of the ticked conditions.
    EntryFilter filter() const;

    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    QCheckBox *tick(const QString &key) const { return m_ticks.value(key); }
    QComboBox *box(const QString &key) const { return m_boxes.value(key); }
    QLineEdit *remarkEdit() const { return m_remark; }
    QPushButton *queryButton() const { return m_query; }
    QPushButton *closeButton() const { return m_close; }

private:
    QDateEdit *m_from, *m_to;
    QHash<QString, QCheckBox *> m_ticks;
    QHash<QString, QComboBox *> m_boxes;
    QLineEdit *m_remark;
    QPushButton *m_query, *m_close;
};

} // namespace orvalo
