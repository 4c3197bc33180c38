#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvalo::update {

// One HTTP(S) GET, received into memory or streamed into a file, asynchronously. It fails when the
// server sends more than the limit, when nothing arrives for the stall time, on any HTTP error and on
// a redirect to anything but http(s) (or from https down to http).
class Fetch : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 maxBytes;
        int stallMilliseconds;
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

    QNetworkAccessManager &m_network;
    QUrl m_url;
    Limits m_limits;
    QFile m_file;
    QByteArray m_data;
    qint64 m_received = 0;
    bool m_failed = false;
    bool m_succeeded = false;
    QPointer<QNetworkReply> m_reply;
};

} // namespace orvalo::update
