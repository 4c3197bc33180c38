#pragma once

#include "core/LookupKind.h"

#include <QHash>
#include <QString>

class QCheckBox;
class QComboBox;
class QDate;
class QDateEdit;
class QGridLayout;
class QLayout;
class QLineEdit;
class QWidget;

namespace orvalo {

class TfrmDM;

// The conditions of a query window, one line each: a tick box and its control, the box ticked
// when the control is used (unless tickOnUse is false). Unticking is left to the user.
class ConditionGrid
{
public:
    explicit ConditionGrid(QWidget *group, bool tickOnUse = true);

    // Two date pickers, a month back from today and today, ticked by default.
    void addDateRange(const QString &tick, const QDate &today);
    // A list of names; with a completion table, typing offers names by name or quick code.
    QComboBox *addNames(const QString &key, const QString &tick, TfrmDM &dm, LookupKind names,
                        const QString &completionColumn = {}, const QString &completionTable = {});
    // An editable list of fixed texts, the first one shown.
    QComboBox *addChoices(const QString &key, const QString &tick, const QStringList &choices);
    QLineEdit *addText(const QString &key, const QString &tick);
    // A line of other controls across both columns.
    void addLine(QLayout *line);

    QGridLayout *layout() const { return m_grid; }
    QCheckBox *tick(const QString &key) const { return m_ticks.value(key); }
    QComboBox *box(const QString &key) const { return m_boxes.value(key); }
    QLineEdit *text(const QString &key) const { return m_texts.value(key); }
    QDateEdit *from() const { return m_from; }
    QDateEdit *to() const { return m_to; }

private:
    QCheckBox *addTick(const QString &key, const QString &text);

    QWidget *m_group;
    QGridLayout *m_grid;
    int m_row = 0;
    QHash<QString, QCheckBox *> m_ticks;
    QHash<QString, QComboBox *> m_boxes;
    QHash<QString, QLineEdit *> m_texts;
    QDateEdit *m_from = nullptr, *m_to = nullptr;
    bool m_tickOnUse;
};

} // namespace orvalo
