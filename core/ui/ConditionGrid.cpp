/*
 * Lays out query conditions in a two-column grid, ticks on the left and controls on the right, and
 * keeps the controls by key for later lookup. Adding a condition places its tick in the current
 * row, then its control, and only then moves on to the next row. A key used twice leaves the
 * earlier controls on screen but out of reach of the lookups.
 */
#include "core/ui/ConditionGrid.h"

#include "core/TfrmDM.h"
#include "core/ui/DatePicker.h"
#include "core/ui/LookupBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace orvalo {

namespace {

// The tick box is the connection's context, so the connection ends with it. Using a control only
// ever sets the tick.
template <typename Sender, typename Signal>
void tickOn(bool on, Sender *sender, Signal signal, QCheckBox *tick)
{
    if (on)
        QObject::connect(sender, signal, tick, [tick] { tick->setChecked(true); });
}

} // namespace

ConditionGrid::ConditionGrid(QWidget *group, bool tickOnUse)
    : m_group(group), m_grid(new QGridLayout(group)), m_tickOnUse(tickOnUse)
{
    m_grid->setColumnStretch(1, 1);
}

// Leaves m_row alone: the caller puts its control in the same row and advances it.
QCheckBox *ConditionGrid::addTick(const QString &key, const QString &text)
{
    auto *tick = new QCheckBox(text, m_group);
    m_ticks.insert(key, tick);
    m_grid->addWidget(tick, m_row, 0);
    return tick;
}

// Takes the key "date", which other conditions must not reuse. The month back is clamped to a real
// day: 2026-03-31 starts the range at 2026-02-28.
void ConditionGrid::addDateRange(const QString &tick, const QDate &today)
{
    QCheckBox *dateTick = addTick(QStringLiteral("date"), tick);
    dateTick->setChecked(true);
    m_from = makeDatePicker(today.addMonths(-1), m_group);
    m_to = makeDatePicker(today, m_group);
    auto *range = new QHBoxLayout;
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("至："), m_group));
    range->addWidget(m_to);
    range->addStretch();
    m_grid->addLayout(range, m_row++, 1);
    for (QDateEdit *picker : {m_from, m_to})
        tickOn(m_tickOnUse, picker, &QDateEdit::dateChanged, dateTick);
}

QComboBox *ConditionGrid::addNames(const QString &key, const QString &tick, TfrmDM &dm, LookupKind names,
                                   const QString &completionColumn, const QString &completionTable)
{
    QCheckBox *ticked = addTick(key, tick);
    auto *box = new QComboBox(m_group);
    if (completionTable.isEmpty()) {
        box->addItems(dm.names(names));
        // Without this the first name would be preselected although nobody chose it.
        box->setCurrentIndex(-1);
    } else {
        makeLookupBox(box, dm, dm.names(names), completionColumn, completionTable);
        // A combo box has a line edit only while editable, so typing is watched on this branch
        // alone.
        tickOn(m_tickOnUse, box->lineEdit(), &QLineEdit::textEdited, ticked);
    }
    // activated comes from the user's choice, not from setCurrentIndex(), so filling a box by code
    // does not tick it.
    tickOn(m_tickOnUse, box, &QComboBox::activated, ticked);
    m_boxes.insert(key, box);
    m_grid->addWidget(box, m_row++, 1);
    return box;
}

QComboBox *ConditionGrid::addChoices(const QString &key, const QString &tick, const QStringList &choices)
{
    QCheckBox *ticked = addTick(key, tick);
    auto *box = new QComboBox(m_group);
    // Must come before lineEdit() is used below, which is null for a box that is not editable.
    box->setEditable(true);
    box->addItems(choices);
    tickOn(m_tickOnUse, box, &QComboBox::activated, ticked);
    tickOn(m_tickOnUse, box->lineEdit(), &QLineEdit::textEdited, ticked);
    m_boxes.insert(key, box);
    m_grid->addWidget(box, m_row++, 1);
    return box;
}

QLineEdit *ConditionGrid::addText(const QString &key, const QString &tick)
{
    QCheckBox *ticked = addTick(key, tick);
    auto *edit = new QLineEdit(m_group);
    tickOn(m_tickOnUse, edit, &QLineEdit::textEdited, ticked);
    m_texts.insert(key, edit);
    m_grid->addWidget(edit, m_row++, 1);
    return edit;
}

void ConditionGrid::addLine(QLayout *line)
{
    m_grid->addLayout(line, m_row++, 0, 1, 2);
}

} // namespace orvalo
