/*
 * Plays the user's part in UI tests. Responders installed in Messages record each message and take
 * the next scripted reply from the queue of their kind, while a 5 ms timer looks for modal dialogs
 * and passes them to the queued handlers. Scripts must be queued before the action that needs
 * them, because an empty queue means refusal.
 */
#include "tests/support/UiHarness.h"

#include <QApplication>
#include <QDesktopServices>
#include <QAction>
#include <QDialog>
#include <QMenu>

namespace orvalo::test {

UiHarness::UiHarness()
{
    Messages::setResponder([this](const Messages::Shown &message) {
        shown << message;
        // A message that is not a question uses up no answer: with one "yes" queued, a notice
        // returns false and the question after it still gets true.
        if (message.kind != Messages::Kind::Question || m_answers.empty())
            return false;
        const bool yes = m_answers.front();
        m_answers.pop_front();
        return yes;
    });
    Messages::setAnswerResponder([this](const Messages::Shown &message) {
        shown << message;
        if (m_fullAnswers.empty())
            return Messages::Answer::No;
        const Messages::Answer answer = m_fullAnswers.front();
        m_fullAnswers.pop_front();
        return answer;
    });
    Messages::setChoiceResponder([this](const Messages::Shown &message, const QStringList &choices) {
        shown << message;
        choicesOffered << choices;
        if (m_choices.empty())
            return -1;
        const int chosen = m_choices.front();
        m_choices.pop_front();
        return chosen;
    });
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
    connect(&m_poll, &QTimer::timeout, this, &UiHarness::pollModal);
    m_poll.start(5);
}

void UiHarness::pollModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A dialog is handled once, however long it stays open. The list holds QPointers, which turn
    // null on deletion, so a new dialog at a reused address still counts as new.
    if (!modal || m_handled.contains(modal))
        return;
    m_handled << modal;
    modalTitles << modal->windowTitle();
    QPointer<QWidget> target(modal);
    std::function<void(QWidget *)> handler;
    if (!m_modalHandlers.empty()) {
        // Taken off the queue before it runs, so a dialog opened inside it gets the next handler.
        handler = std::move(m_modalHandlers.front());
        m_modalHandlers.pop_front();
    }
    // Queued, so that a dialog the handler opens gets its own turn of the poll.
    QTimer::singleShot(0, this, [target, handler] {
        // The dialog may have been deleted between the poll and this queued call.
        if (!target)
            return;
        if (handler)
            handler(target);
        else if (auto *dialog = qobject_cast<QDialog *>(target.data()))
            dialog->reject();
    });
}

UiHarness::~UiHarness()
{
    // The responders capture this object, so they must not outlive it.
    Messages::setResponder({});
    Messages::setAnswerResponder({});
    Messages::setChoiceResponder({});
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

QStringList UiHarness::texts() const
{
    QStringList result;
    for (const auto &message : shown)
        result << message.text;
    return result;
}

bool triggerItem(QMenu *menu, const QString &caption)
{
    for (QAction *action : menu->actions())
        if (action->text() == caption) {
            action->trigger();
            return true;
        }
    return false;
}

} // namespace orvalo::test
