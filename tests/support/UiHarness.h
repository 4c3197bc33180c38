#pragma once

#include "core/ui/Messages.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>

class QMenu;
class QWidget;

namespace orvalo::test {

// Answers message boxes and records them, catches web pages the program opens, and drives
// modal dialogs as they appear.
class UiHarness : public QObject
{
    Q_OBJECT
public:
    UiHarness();
    ~UiHarness() override;

    // Answers for the next questions, in order; questions beyond them are answered "No".
    void answer(std::initializer_list<bool> answers) { m_answers.insert(m_answers.end(), answers); }
    // Answers for the next Yes/No/to-all questions; beyond them "No".
    void answer(std::initializer_list<Messages::Answer> answers) { m_fullAnswers.insert(m_fullAnswers.end(), answers); }
    // Answers for the next choice questions (the index chosen, -1 withdraws); beyond them -1.
    void choose(std::initializer_list<int> answers) { m_choices.insert(m_choices.end(), answers); }
    // Handlers for the next modal dialogs, in order; a dialog with no handler left is rejected.
    void onModal(std::function<void(QWidget *)> handler) { m_modalHandlers.push_back(std::move(handler)); }

    QList<Messages::Shown> shown;
    QList<QStringList> choicesOffered; // the choices of every choice question, in order
    QList<QUrl> openedUrls;
    QStringList modalTitles; // every modal dialog seen, in order

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

public Q_SLOTS:
    void openUrl(const QUrl &url) { openedUrls << url; }

private:
    void pollModal();

    std::deque<bool> m_answers;
    std::deque<Messages::Answer> m_fullAnswers;
    std::deque<int> m_choices;
    std::deque<std::function<void(QWidget *)>> m_modalHandlers;
    QList<QPointer<QWidget>> m_handled;
    QTimer m_poll;
};

// Triggers the menu item with this caption; false when the menu has none.
bool triggerItem(QMenu *menu, const QString &caption);

} // namespace orvalo::test
