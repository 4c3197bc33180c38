#pragma once

#include <QString>

class QObject;

namespace orvalo {

// Plays a sound file through the system: Qt Multimedia on Linux, the system's own player on
// Windows. Made on first use; playing again starts over.
class SoundOutput
{
public:
    static SoundOutput *create(QObject *owner);
    virtual ~SoundOutput() = default;

    virtual void start(const QString &absolutePath) = 0;
    virtual void stop() = 0;
    // Stops and lets go of the file, so it can be replaced.
    virtual void release() = 0;
};

} // namespace orvalo
