/*
 * Lays out a posting window's fields from a list and moves values between the list row, the
 * read-only displays and the inputs. In browse mode showRow fills the panel; startNew or
 * startModify then prepares the inputs, and text reads them back for saving. startModify copies
 * from the displays, so showRow must have run for the current row first. Date and name fields
 * switch between two widgets, while an Edit field has one widget for both modes.
 */
#include "entries/EntryPanel.h"

#include "core/TfrmDM.h"
#include "core/ui/DatePicker.h"
#include "core/ui/ListFrame.h"
#include "core/ui/LookupBox.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace orvalo {

namespace {

// Shared by startModify, which parses the displayed date, and text, which writes it, so a date
// such as "2024-03-05" survives the round trip unchanged.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

EntryPanel::EntryPanel(TfrmDM &dm, const QString &title, const QList<Field> &fields, QWidget *parent)
    : QGroupBox(title, parent), m_fields(fields)
{
    auto *grid = new QGridLayout(this);
    QWidget *previous = nullptr;
    for (int i = 0; i < fields.size(); ++i) {
        const Field &f = fields[i];
        QWidget *input = nullptr;
        switch (f.kind) {
        case Kind::Date:
            // There is one picker pointer for the whole panel, so a field list may hold at most
            // one Date field.
            m_picker = makeDatePicker(dm.values().today(), this);
            input = m_picker;
            break;
        case Kind::Names: {
            auto *box = new QComboBox(this);
            makeLookupBox(box, dm, dm.names(f.names), f.nameColumn, f.table);
            input = box;
            break;
        }
        case Kind::Edit:
            input = new QLineEdit(this);
            break;
        }
        input->setSizePolicy(QSizePolicy::Expanding, input->sizePolicy().verticalPolicy());
        m_inputs.insert(f.key, input);
        auto *cell = new QWidget(this);
        auto *stack = new QHBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        // An Edit field gets no display. Its absence from m_displays is what later tells showRow
        // to write into the input itself.
        if (f.kind != Kind::Edit) {
            auto *display = new QLineEdit(cell);
            display->setReadOnly(true);
            display->setFocusPolicy(Qt::NoFocus);
            m_displays.insert(f.key, display);
            stack->addWidget(display);
        }
        stack->addWidget(input);
        // Two fields to a line, in tab order.
        grid->addWidget(new QLabel(f.label, this), i / 2, (i % 2) * 2);
        grid->addWidget(cell, i / 2, (i % 2) * 2 + 1);
        input->installEventFilter(this);
        if (previous)
            setTabOrder(previous, input);
        previous = input;
    }
    // Two columns of inputs share the width, so no field collapses when the inputs replace the displays.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    m_count = new QLabel(this);
    m_sum = new QLabel(this);
    // The panel is disabled while browsing; the totals stay as readable as the grid.
    for (QLabel *label : {m_count, m_sum}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, palette.color(QPalette::Active, QPalette::WindowText));
        label->setPalette(palette);
    }
    const int last = int((fields.size() + 1) / 2);
    grid->addWidget(m_count, last, 0, 1, 2);
    grid->addWidget(m_sum, last, 2, 1, 2);
    showTotals(0, Money());
    myBool(false);
}

bool EntryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || QApplication::activePopupWidget())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the number pad carries KeypadModifier, so that one is masked out; Enter with Ctrl,
    // Shift or Alt is left to normal handling.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    qsizetype at = 0;
    while (at < m_fields.size() && m_inputs.value(m_fields[at].key) != watched)
        ++at;
    // With six fields, Enter in field 3 focuses field 4, and Enter in field 5 emits the signal.
    // Returning true afterwards consumes the key, so the input does not handle it as well.
    if (at + 1 < m_fields.size())
        m_inputs.value(m_fields[at + 1].key)->setFocus(Qt::TabFocusReason);
    else
        Q_EMIT lastFieldEntered();
    return true;
}

void EntryPanel::myBool(bool editing)
{
    m_editing = editing;
    // Walks the displays rather than the inputs, so Edit fields are skipped and stay visible in
    // both modes.
    for (auto it = m_displays.cbegin(); it != m_displays.cend(); ++it) {
        it.value()->setVisible(!editing);
        m_inputs.value(it.key())->setVisible(editing);
    }
}

void EntryPanel::showRow(const ListFrame &frame)
{
    for (const Field &f : m_fields) {
        const QString value = frame.text(f.column);
        if (QLineEdit *display = m_displays.value(f.key))
            display->setText(value);
        else
            edit(f.key)->setText(value);
    }
}

void EntryPanel::startNew(const DefaultItems &defaults)
{
    // Name fields without a default item keep their last text, just as the date does.
    for (const Field &f : m_fields) {
        if (f.kind == Kind::Edit)
            edit(f.key)->clear();
        else if (f.defaultItem)
            box(f.key)->setEditText(defaults.*f.defaultItem);
    }
}

void EntryPanel::startModify()
{
    // Edit fields need no copying, because showRow already wrote the row's text into them.
    for (const Field &f : m_fields) {
        const QString shown = m_displays.contains(f.key) ? m_displays.value(f.key)->text() : QString();
        if (f.kind == Kind::Date) {
            const QDate date = QDate::fromString(shown, DateFormat);
            // An empty or unreadable date leaves the picker on its previous value.
            if (date.isValid())
                m_picker->setDate(date);
        } else if (f.kind == Kind::Names) {
            box(f.key)->setEditText(shown);
        }
    }
}

void EntryPanel::showTotals(qint64 count, Money sum)
{
    m_count->setText(QStringLiteral("记账： ") + QString::number(count));
    m_sum->setText(QStringLiteral("合计： ") + sum.toDisplay());
}

QString EntryPanel::text(const QString &key) const
{
    // The key must be one of the panel's fields. Names come back trimmed, but edits are returned
    // exactly as typed, blanks included.
    QWidget *w = m_inputs.value(key);
    if (w == m_picker)
        return m_picker->date().toString(DateFormat);
    if (auto *b = qobject_cast<QComboBox *>(w))
        return b->currentText().trimmed(); // a name of blanks is no name
    return static_cast<QLineEdit *>(w)->text();
}

// Gives null when the key belongs to a field that is not a name list; edit does the same for
// fields that are not plain edits.
QComboBox *EntryPanel::box(const QString &key) const
{
    return qobject_cast<QComboBox *>(m_inputs.value(key));
}

QLineEdit *EntryPanel::edit(const QString &key) const
{
    return qobject_cast<QLineEdit *>(m_inputs.value(key));
}

} // namespace orvalo
