#include "core/ui/OwnMnemonics.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace orvalo {

namespace {

// Watches the keys of the whole application, because the focused field would take the key
// press (a line edit types the letter) before the window saw it.
class OwnMnemonics : public QObject
{
public:
    explicit OwnMnemonics(QWidget *window) : QObject(window), m_window(window)
    {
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
        if (target != m_window && !m_window->isAncestorOf(target))
            return false;
        QAbstractButton *button = buttonFor(key->key());
        if (!button)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed, so the menu bar's shortcut stands aside and the key press comes here.
            key->accept();
            return true;
        }
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }

private:
    QAbstractButton *buttonFor(int key) const
    {
        const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
        for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && button->isEnabled() && QKeySequence::mnemonic(button->text()) == pressed)
                return button;
        }
        return nullptr;
    }

    QWidget *m_window;
};

} // namespace

void preferOwnMnemonics(QWidget *window)
{
    new OwnMnemonics(window);
}

} // namespace orvalo
