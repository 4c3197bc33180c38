#include "tests/support/UiHarness.h"

#include <QDesktopServices>

namespace orvalo::test {

UiHarness::UiHarness()
{
    Messages::setResponder([this](const Messages::Shown &message) {
        shown << message;
        if (message.kind != Messages::Kind::Question || m_answers.empty())
            return false;
        const bool yes = m_answers.front();
        m_answers.pop_front();
        return yes;
    });
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
}

UiHarness::~UiHarness()
{
    Messages::setResponder({});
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

} // namespace orvalo::test
