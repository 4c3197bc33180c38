#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace orvalo::update {

// One HTTP(S) GET, received into memory or streamed into a file, asynchronously. It fails when the
// server announces or sends more than the limit, when nothing arrives for the stall time, when the
// whole transfer outlasts its deadline, when fewer bytes than the minimum rate arrive in any window of
// the rate check (a server trickling a byte now and then never trips the stall time), on any HTTP error
// and on a redirect to anything but http(s) (or from https down to http).
class Fetch : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 maxBytes;
        int stallMilliseconds;
        int deadlineMilliseconds;
        qint64 minimumBytesPerSecond;
        int rateWindowMilliseconds;
    };

    // An empty file path keeps the body in memory (data()).
    Fetch(QNetworkAccessManager &network, const QUrl &url, const QString &filePath, Limits limits,
          QObject *parent = nullptr);
    ~Fetch() override;

    void start();
    QByteArray data() const { return m_data; }
    bool succeeded() const { return m_succeeded; }

    static bool isWebAddress(const QUrl &url);

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    void finished(bool ok);

private:
    void receive();
    void end();
    void fail();
    void checkRate();
    void stopTimers();
    void stop();

    QNetworkAccessManager &m_network;
    QUrl m_url;
    Limits m_limits;
    QFile m_file;
    QByteArray m_data;
    qint64 m_received = 0;
    qint64 m_receivedAtLastCheck = 0;
    QTimer *m_deadline = nullptr;
    QTimer *m_rate = nullptr;
    bool m_failed = false;
    bool m_succeeded = false;
    QPointer<QNetworkReply> m_reply;
};

} // namespace orvalo::update
