#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace orvalo::test {

// A small HTTP server on 127.0.0.1 for the updater's tests: serves fixed bodies, or misbehaves on
// purpose (never answers, stops halfway, answers with something that is not HTTP, or sends its body a
// few bytes at a time with pauses between, never long enough to fall silent, or sends the client back
// to the same address for ever).
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    enum class Behaviour { Serve, Stall, StallHalfway, Garbage, Trickle, RedirectToItself };

    LocalHttpServer();

    QString url(const QString &path) const;
    quint16 port() const { return m_server.serverPort(); }
    void serve(const QString &path, const QByteArray &body) { m_routes[path] = {Behaviour::Serve, body}; }
    void misbehave(const QString &path, Behaviour behaviour, const QByteArray &body = {}) { m_routes[path] = {behaviour, body}; }
    // The head at once (announcing the whole body), then `bytes` of the body every `milliseconds`.
    void trickle(const QString &path, const QByteArray &body, int milliseconds, int bytes = 1)
    {
        m_routes[path] = {Behaviour::Trickle, body, milliseconds, bytes};
    }

    QStringList requested;                  // paths, in order
    QHash<QString, QByteArray> lastRequest; // the raw request head of each path

private:
    struct Route
    {
        Behaviour behaviour = Behaviour::Serve;
        QByteArray body;
        int trickleMilliseconds = 0;
        int trickleBytes = 0;
    };
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QList<QPointer<QTcpSocket>> m_stalled;
};

} // namespace orvalo::test
