/*
 * Answers each message, question or choice through an installed responder or, when there is none,
 * through a real modal dialog. The responders live in function-local statics that the setters
 * assign and the display functions test on each call. Plain messages and Yes/No questions all end
 * in show, while choose and askForAll have their own paths because their answers are not a bool.
 * guarded builds on this by turning a DbError into an error box and a false result.
 */
#include "core/ui/Messages.h"

#include "core/DbError.h"
#include "core/ui/ChoiceDialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace orvalo {

namespace {

Messages::Responder &responder()
{
    // Created empty on the first call and returned by reference, so the setter and the readers
    // share one object. Installing an empty function brings the real boxes back.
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
    // Only the choice responder is asked here; a Yes/No responder does not keep the dialog from
    // opening.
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
    // This fallback can give only Yes or No, so the "to all" answers need an answer responder or
    // the real box.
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

namespace {

// A box at least as wide as its title, which a window manager would otherwise cut ("Or... 软件").
void fitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont title = box.font();
    title.setBold(true);
    // The title's text, and room for the window manager's buttons beside it.
    const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 160;
    // The empty item has no height and spans every column of a new last row, so it widens the box
    // through its layout. A title 120 pixels wide asks for 280.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

bool Messages::show(QWidget *parent, const Shown &message)
{
    if (responder())
        return responder()(message);
    // Indexed by Kind, so the order must match that enum: Error is 2 and picks Critical.
    const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical,
                                       QMessageBox::Question};
    const bool question = message.kind == Kind::Question;
    QMessageBox box(icons[int(message.kind)], message.caption, message.text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    box.setDefaultButton(question ? QMessageBox::No : QMessageBox::Ok);
    fitTitle(box);
    // A question gives true for Yes alone; the other kinds give true however the box was closed.
    return box.exec() == QMessageBox::Yes || !question;
}

bool guarded(QWidget *parent, const std::function<void()> &operation)
{
    // Only DbError is caught, and any other exception goes on to the caller. Steps the operation
    // finished before throwing are not undone here.
    try {
        operation();
        return true;
    } catch (const DbError &e) {
        Messages::error(parent, QString::fromStdString(e.what()));
        return false;
    }
}

} // namespace orvalo
