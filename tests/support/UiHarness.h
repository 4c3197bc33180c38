#pragma once

#include "core/ui/Messages.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <deque>

namespace orvalo::test {

// Answers message boxes and records them, and catches web pages the program opens.
class UiHarness : public QObject
{
    Q_OBJECT
public:
    UiHarness();
    ~UiHarness() override;

    // Answers for the next questions, in order; questions beyond them are answered "No".
    void answer(std::initializer_list<bool> answers) { m_answers.insert(m_answers.end(), answers); }

    QList<Messages::Shown> shown;
    QList<QUrl> openedUrls;

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

public Q_SLOTS:
    void openUrl(const QUrl &url) { openedUrls << url; }

private:
    std::deque<bool> m_answers;
};

} // namespace orvalo::test
