#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace orvalo {

// Every message box and Yes/No question goes through here, so tests can answer them.
class Messages
{
public:
    enum class Kind { Information, Warning, Error, Question };

    struct Shown
    {
        Kind kind;
        QString caption;
        QString text;
    };

    // Returns true for "Yes" (questions); the return value of other kinds is ignored.
    using Responder = std::function<bool(const Shown &)>;

    enum class Answer { Yes, No, YesToAll, NoToAll };
    using AnswerResponder = std::function<Answer(const Shown &)>;

    static void info(QWidget *parent, const QString &text, const QString &caption = defaultCaption());
    static void warning(QWidget *parent, const QString &text, const QString &caption);
    static void error(QWidget *parent, const QString &text);
    // Yes/No with "No" preselected.
    static bool ask(QWidget *parent, const QString &text, const QString &caption);
    // Yes, No, Yes to all, No to all, with "No" preselected.
    static Answer askForAll(QWidget *parent, const QString &text, const QString &caption);

    // One of several choices, the first preselected; its index, or -1 when the user withdrew.
    static int choose(QWidget *parent, const QString &text, const QString &caption, const QStringList &choices);
    using ChoiceResponder = std::function<int(const Shown &, const QStringList &choices)>;
    static void setChoiceResponder(ChoiceResponder responder);

    // Tests install a responder; with none, real boxes are shown.
    static void setResponder(Responder responder);
    // Answers askForAll; without it the Yes/No responder answers.
    static void setAnswerResponder(AnswerResponder responder);

    static QString defaultCaption() { return QStringLiteral("Orvalo记账软件"); }

private:
    static bool show(QWidget *parent, const Shown &message);
};

// Runs a user operation; a database error shows the standard error box and the window stays as it was.
bool guarded(QWidget *parent, const std::function<void()> &operation);

} // namespace orvalo
