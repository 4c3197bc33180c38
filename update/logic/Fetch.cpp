#include "update/logic/Fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace orvalo::update {

Fetch::Fetch(QNetworkAccessManager &network, const QUrl &url, const QString &filePath, Limits limits,
             QObject *parent)
    : QObject(parent), m_network(network), m_url(url), m_limits(limits), m_file(filePath)
{
}

Fetch::~Fetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool Fetch::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void Fetch::start()
{
    if (!isWebAddress(m_url) || (!m_file.fileName().isEmpty() && !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))) {
        // Reported from the event loop, as every other outcome is.
        QTimer::singleShot(0, this, [this] { fail(); });
        return;
    }
    QNetworkRequest request(m_url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    // Without this a server that stops sending would hang the updater for good.
    request.setTransferTimeout(m_limits.stallMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    m_reply = m_network.get(request);
    // The handlers read the reply they were connected to: m_reply is gone once the transfer ended,
    // and a reply may still speak after that.
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &to) {
        if (m_failed || reply != m_reply)
            return;
        const bool downgrade = reply->url().scheme().toLower() == QLatin1String("https")
            && to.scheme().toLower() != QLatin1String("https");
        if (isWebAddress(to) && !downgrade)
            Q_EMIT reply->redirectAllowed();
        else
            fail();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (m_failed || reply != m_reply)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
            fail();
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &Fetch::receive);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!m_failed)
            Q_EMIT progress(received, total);
    });
    connect(m_reply, &QNetworkReply::finished, this, &Fetch::end);

    if (m_limits.deadlineMilliseconds > 0) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, &Fetch::fail);
        m_deadline->start(m_limits.deadlineMilliseconds);
    }
    if (m_limits.minimumBytesPerSecond > 0 && m_limits.rateWindowMilliseconds > 0) {
        m_rate = new QTimer(this);
        connect(m_rate, &QTimer::timeout, this, &Fetch::checkRate);
        m_rate->start(m_limits.rateWindowMilliseconds);
    }
}

void Fetch::checkRate()
{
    // What the reply already holds counts, though it was not read yet.
    receive();
    const qint64 got = m_received - m_receivedAtLastCheck;
    m_receivedAtLastCheck = m_received;
    if (!m_failed && got * 1000 < m_limits.minimumBytesPerSecond * m_limits.rateWindowMilliseconds)
        fail();
}

void Fetch::stopTimers()
{
    for (QTimer *timer : {m_deadline, m_rate})
        if (timer)
            timer->stop();
}

// Ends the transfer quietly; a partly written file is closed, left for the caller to remove.
void Fetch::stop()
{
    m_failed = true;
    stopTimers();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    if (m_file.isOpen())
        m_file.close();
    m_data.clear();
}

void Fetch::receive()
{
    if (m_failed || !m_reply || !m_reply->isOpen())
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    if (m_received > m_limits.maxBytes) {
        fail();
        return;
    }
    if (m_file.isOpen()) {
        if (m_file.write(chunk) != chunk.size())
            fail();
    } else {
        m_data += chunk;
    }
}

void Fetch::end()
{
    if (m_failed)
        return;
    receive();
    if (m_failed)
        return;
    stopTimers();
    // A transfer ends well only with the content: a redirect never followed to its end, or any
    // status but success, is a failure, not an empty answer.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = m_reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    if (!ok) {
        fail();
        return;
    }
    if (m_file.isOpen()) {
        m_file.close();
        if (m_file.error() != QFile::NoError) {
            fail();
            return;
        }
    }
    m_succeeded = true;
    Q_EMIT finished(true);
}

void Fetch::fail()
{
    if (m_failed)
        return;
    stop();
    Q_EMIT finished(false);
}

} // namespace orvalo::update
