/*
 * Lets Alt+letter press a button inside a given window ahead of other uses of the key.
 * preferOwnMnemonics installs an application-wide filter for keys sent to the window or its
 * children. pressOwnMnemonic serves callers whose key arrived elsewhere, such as in a popup list,
 * which is a window of its own.
 */
#include "core/ui/OwnMnemonics.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace orvalo {

namespace {

// Marks the widget where the climb in pressOwnMnemonic stops, even if it is embedded in a larger
// window.
const char *const OwnMnemonicsProperty = "orvaloOwnMnemonics";

QAbstractButton *buttonFor(QWidget *window, int key)
{
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // A caption with "&S" yields Alt+S; one without a mnemonic yields an empty sequence and
        // matches nothing. The first match wins.
        if (button->isVisible() && button->isEnabled() && QKeySequence::mnemonic(button->text()) == pressed)
            return button;
    }
    return nullptr;
}

void press(QAbstractButton *button)
{
    // click() does not move the focus, so it is moved first and the field being left can finish
    // its entry before the button acts.
    button->setFocus(Qt::ShortcutFocusReason);
    button->click();
}

// Watches the keys of the whole application, because the focused field would take the key
// press (a line edit types the letter) before the window saw it.
class OwnMnemonics : public QObject
{
public:
    // The window owns the filter, which therefore ends with it.
    explicit OwnMnemonics(QWidget *window) : QObject(window), m_window(window)
    {
        window->setProperty(OwnMnemonicsProperty, true);
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() != Qt::AltModifier || !receiver->isWidgetType())
            return false;
        auto *target = static_cast<QWidget *>(receiver);
        // isAncestorOf stops at window borders, so keys typed in a dialog opened over this window
        // pass through.
        if (target != m_window && !m_window->isAncestorOf(target))
            return false;
        QAbstractButton *button = buttonFor(m_window, key->key());
        if (!button)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed, so the menu bar's shortcut stands aside and the key press comes here.
            key->accept();
            return true;
        }
        // Reached only on the key press, so one stroke clicks once.
        press(button);
        return true;
    }

private:
    QWidget *m_window;
};

} // namespace

void preferOwnMnemonics(QWidget *window)
{
    new OwnMnemonics(window);
}

bool pressOwnMnemonic(QWidget *widget, int key)
{
    QWidget *window = widget;
    // The climb ends at the top-level window at the latest, so the parent is never null here.
    while (!window->isWindow() && !window->property(OwnMnemonicsProperty).toBool())
        window = window->parentWidget();
    QAbstractButton *button = buttonFor(window, key);
    if (button)
        press(button);
    return button != nullptr;
}

} // namespace orvalo
