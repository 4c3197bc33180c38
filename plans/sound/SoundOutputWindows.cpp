/*
 * Drives the Windows media control interface with command strings that share one alias. m_open
 * tells whether that alias is in use, so stop and release send nothing before a successful start.
 */
#include "plans/sound/SoundOutput.h"

#include <QDir>
#include <windows.h>
#include <mmsystem.h>

namespace orvalo {

namespace {

// The media control interface plays MP3 with the codecs Windows brings; no sound device is quietly
// nothing.
class WindowsOutput final : public SoundOutput
{
public:
    ~WindowsOutput() override { release(); }

    void start(const QString &absolutePath) override
    {
        // An alias still in use would make the next open fail, so the previous file is closed
        // first.
        release();
        // The quotes keep a path with spaces together as one argument.
        const std::wstring open = L"open \"" + QDir::toNativeSeparators(absolutePath).toStdWString()
            + L"\" type mpegvideo alias orvalo_chime";
        m_open = mciSendStringW(open.c_str(), nullptr, 0, nullptr) == 0;
        if (m_open)
            mciSendStringW(L"play orvalo_chime", nullptr, 0, nullptr);
    }

    void stop() override
    {
        if (m_open)
            mciSendStringW(L"stop orvalo_chime", nullptr, 0, nullptr);
    }

    void release() override
    {
        if (m_open)
            mciSendStringW(L"close orvalo_chime", nullptr, 0, nullptr);
        m_open = false;
    }

private:
    bool m_open = false;
};

} // namespace

SoundOutput *SoundOutput::create(QObject *)
{
    return new WindowsOutput;
}

} // namespace orvalo
