#include "core/ui/Messages.h"

#include "core/DbError.h"
#include "core/ui/ChoiceDialog.h"

#include <QMessageBox>

namespace orvalo {

namespace {

Messages::Responder &responder()
{
    static Messages::Responder instance;
    return instance;
}

Messages::AnswerResponder &answerResponder()
{
    static Messages::AnswerResponder instance;
    return instance;
}

Messages::ChoiceResponder &choiceResponder()
{
    static Messages::ChoiceResponder instance;
    return instance;
}

} // namespace

void Messages::setChoiceResponder(ChoiceResponder r)
{
    choiceResponder() = std::move(r);
}

int Messages::choose(QWidget *parent, const QString &text, const QString &caption, const QStringList &choices)
{
    const Shown message{Kind::Question, caption, text};
    if (choiceResponder())
        return choiceResponder()(message, choices);
    ChoiceDialog dialog(text, choices, parent);
    dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : -1;
}

void Messages::setAnswerResponder(AnswerResponder r)
{
    answerResponder() = std::move(r);
}

Messages::Answer Messages::askForAll(QWidget *parent, const QString &text, const QString &caption)
{
    const Shown message{Kind::Question, caption, text};
    if (answerResponder())
        return answerResponder()(message);
    if (responder())
        return responder()(message) ? Answer::Yes : Answer::No;
    switch (QMessageBox::question(parent, caption, text,
                                  QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll,
                                  QMessageBox::No)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::YesToAll: return Answer::YesToAll;
    case QMessageBox::NoToAll: return Answer::NoToAll;
    default: return Answer::No;
    }
}

void Messages::setResponder(Responder r)
{
    responder() = std::move(r);
}

void Messages::info(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, {Kind::Information, caption, text});
}

void Messages::warning(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, {Kind::Warning, caption, text});
}

void Messages::error(QWidget *parent, const QString &text)
{
    show(parent, {Kind::Error, defaultCaption(), text});
}

bool Messages::ask(QWidget *parent, const QString &text, const QString &caption)
{
    return show(parent, {Kind::Question, caption, text});
}

bool Messages::show(QWidget *parent, const Shown &message)
{
    if (responder())
        return responder()(message);
    switch (message.kind) {
    case Kind::Information:
        QMessageBox::information(parent, message.caption, message.text);
        return true;
    case Kind::Warning:
        QMessageBox::warning(parent, message.caption, message.text);
        return true;
    case Kind::Error:
        QMessageBox::critical(parent, message.caption, message.text);
        return true;
    case Kind::Question:
        return QMessageBox::question(parent, message.caption, message.text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No)
            == QMessageBox::Yes;
    }
    return false;
}

bool guarded(QWidget *parent, const std::function<void()> &operation)
{
    try {
        operation();
        return true;
    } catch (const DbError &e) {
        Messages::error(parent, QString::fromStdString(e.what()));
        return false;
    }
}

} // namespace orvalo
