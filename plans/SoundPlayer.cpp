/*
 * Plays one sound file at a time through an output created on the first successful play().
 */
#include "plans/SoundPlayer.h"

#include "plans/sound/SoundOutput.h"

#include <QFileInfo>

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
    if (!m_output)
        m_output.reset(SoundOutput::create(this));
    // True means the file existed and was handed over, not that it was heard.
    m_output->start(QFileInfo(path).absoluteFilePath());
    return true;
}

void SoundPlayer::stop()
{
    if (m_output)
        m_output->stop();
}

void SoundPlayer::close()
{
    if (m_output)
        m_output->release();
}

} // namespace orvalo
