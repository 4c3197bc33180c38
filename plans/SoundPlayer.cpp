#include "plans/SoundPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace orvalo {

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent)
{
}

SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::play(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    m_lastPlayed = path;
    // With no sound device there is nothing to play to, and the media backend's render thread
    // was seen to crash writing to the missing output.
    if (QMediaDevices::audioOutputs().isEmpty())
        return true;
    // Created on first use, so windows that never play do not start the media backend.
    if (!m_player) {
        // The GStreamer backend aborts when decoders are missing; FFmpeg brings its own.
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
    }
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    m_player->play();
    return true;
}

void SoundPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

void SoundPlayer::close()
{
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
}

} // namespace orvalo
