#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace orvalo {

class SoundOutput;

// Plays the reminder sound; a missing file or no sound device is quietly nothing.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // False when the file does not exist (nothing is played).
    bool play(const QString &path);
    void stop();
    // Stops and lets go of the file, so it can be replaced.
    void close();
    QString lastPlayed() const { return m_lastPlayed; }

private:
    std::unique_ptr<SoundOutput> m_output; // made on first use, so windows that never play start nothing
    QString m_lastPlayed;
};

} // namespace orvalo
