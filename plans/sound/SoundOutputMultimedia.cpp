#include "plans/sound/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace orvalo {

namespace {

class MultimediaOutput final : public SoundOutput
{
public:
    explicit MultimediaOutput(QObject *owner) : m_owner(owner) {}

    void start(const QString &absolutePath) override
    {
        // With no sound device there is nothing to play to, and the media backend's render thread
        // was seen to crash writing to the missing output.
        if (QMediaDevices::audioOutputs().isEmpty())
            return;
        if (!m_player) {
            // The GStreamer backend aborts when decoders are missing; FFmpeg brings its own.
            if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
                qputenv("QT_MEDIA_BACKEND", "ffmpeg");
            m_player = new QMediaPlayer(m_owner);
            m_output = new QAudioOutput(m_owner);
            m_player->setAudioOutput(m_output);
        }
        m_player->stop();
        m_player->setSource(QUrl::fromLocalFile(absolutePath));
        m_player->play();
    }

    void stop() override
    {
        if (m_player)
            m_player->stop();
    }

    void release() override
    {
        if (m_player) {
            m_player->stop();
            m_player->setSource(QUrl());
        }
    }

private:
    QObject *m_owner;
    QMediaPlayer *m_player = nullptr; // owned by m_owner
    QAudioOutput *m_output = nullptr;
};

} // namespace

SoundOutput *SoundOutput::create(QObject *owner)
{
    return new MultimediaOutput(owner);
}

} // namespace orvalo
