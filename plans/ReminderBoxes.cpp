/*
 * Shows the due reminders of one kind as message boxes, either at once or after a window has first
 * appeared.
 */
#include "plans/ReminderBoxes.h"

#include "core/ui/Messages.h"
#include "core/ui/WindowContext.h"
#include "plans/TfrmTXMes.h"
#include "plans/logic/ReminderCheck.h"

#include <QEvent>
#include <QWidget>

namespace orvalo {

namespace {

// Waits for one show of the window and then runs the reminders. As the window's child it is
// deleted with it, so nobody needs to keep a pointer.
class RemindOnShow : public QObject
{
public:
    RemindOnShow(WindowContext &ctx, QString kind, QWidget *window)
        : QObject(window), m_ctx(ctx), m_kind(std::move(kind)), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The flag keeps a second show event, arriving before the queued call runs, from queuing
        // the boxes twice.
        if (event->type() == QEvent::Show && !m_queued) {
            m_queued = true;
            // Queued: the boxes come after the window has finished showing (and maximising).
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The window may have been hidden again by now; then no box appears, and with
                    // the filter gone a later show brings none either.
                    m_window->removeEventFilter(this);
                    if (m_window->isVisible())
                        myTX(m_ctx, m_kind, m_window);
                },
                Qt::QueuedConnection);
        }
        // False passes the event on, so the window still handles its own show.
        return false;
    }

private:
    // Held by reference, so the context must outlive the queued call.
    WindowContext &m_ctx;
    QString m_kind;
    QWidget *m_window;
    bool m_queued = false;
};

} // namespace

void myTX(WindowContext &ctx, const QString &kind, QWidget *parent)
{
    QList<ReminderBox> boxes;
    // All boxes are collected before the first is shown; if this fails, none appears.
    if (!guarded(parent, [&] { boxes = ReminderCheck::myTX(ctx.dm, kind); }))
        return;
    for (const ReminderBox &box : boxes) {
        TfrmTXMes message(box, parent);
        // exec blocks until the box is closed, so reminders appear one after another.
        message.exec();
    }
}

void myTXWhenShown(WindowContext &ctx, const QString &kind, QWidget *window)
{
    new RemindOnShow(ctx, kind, window);
}

} // namespace orvalo
