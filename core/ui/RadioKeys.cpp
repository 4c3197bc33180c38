/*
 * Handles the arrow keys of a button group through an event filter on its buttons. The filter
 * clicks the next usable neighbour and consumes the key, so the button does not handle the arrow
 * itself. It covers the buttons in the group at the time of the call and is deleted with the
 * group, its parent.
 */
#include "core/ui/RadioKeys.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>

namespace orvalo {

namespace {

class ArrowsChoose : public QObject
{
public:
    explicit ArrowsChoose(QButtonGroup *group) : QObject(group), m_group(group)
    {
        for (QAbstractButton *button : group->buttons())
            button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrow keys may carry the keypad flag; with Shift, Ctrl or Alt the key passes through.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down: step = 1; break;
        case Qt::Key_Left:
        case Qt::Key_Up: step = -1; break;
        default: return false;
        }
        const QList<QAbstractButton *> buttons = m_group->buttons();
        const qsizetype at = buttons.indexOf(static_cast<QAbstractButton *>(watched));
        for (qsizetype n = 1; n < buttons.size(); ++n) {
            // Adding n * size keeps the index from going negative: of three buttons, Left from 0
            // gives (0 - 1 + 3) % 3 = 2.
            QAbstractButton *next = buttons[(at + step * n + n * buttons.size()) % buttons.size()];
            if (next->isEnabled() && next->isVisible()) {
                next->click();
                // The choice may send the focus on (to the kind's names); the arrows stay in the group.
                next->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        return true;
    }

private:
    QButtonGroup *m_group;
};

} // namespace

void arrowsChoose(QButtonGroup *group)
{
    new ArrowsChoose(group);
}

} // namespace orvalo
