/*
 * Answers each connection with one reply chosen by the requested path, then closes it or holds it
 * open as the route says. Incoming bytes gather on the socket until the request head is complete;
 * the path and head are then recorded, even for a path without a route. Everything is driven by
 * signals, so the thread's event loop must run for an answer to go out.
 */
#include "tests/support/LocalHttpServer.h"

#include <QTimer>

namespace orvalo::test {

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the system pick a free port, which url() reads back from the server.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            // deleteLater, because the socket is still emitting this signal.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString LocalHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void LocalHttpServer::answer(QTcpSocket *socket)
{
    // A head may arrive in pieces, such as "GET /a HT" and then the rest, so each piece is joined
    // to what the socket already holds.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    if (!head.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    // Set before replying, so bytes that arrive later cannot start a second answer.
    socket->setProperty("answered", true);
    // "GET /a HTTP/1.1" splits into three and gives "/a"; a line without a space gives an empty
    // path.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString();
    requested << path;
    lastRequest[path] = head;

    const auto found = m_routes.constFind(path);
    if (found == m_routes.cend()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const Route &route = *found;
    const QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
        + QByteArray::number(route.body.size()) + "\r\nConnection: close\r\n\r\n";
    switch (route.behaviour) {
    case Behaviour::Serve:
        socket->write(header + route.body);
        socket->disconnectFromHost();
        break;
    case Behaviour::Stall:
        m_stalled << socket;
        break;
    case Behaviour::StallHalfway:
        // The header announces the full length: of a 5-byte body, 2 bytes are sent and the client
        // waits for 3 more.
        socket->write(header + route.body.left(route.body.size() / 2));
        m_stalled << socket;
        break;
    case Behaviour::Trickle: {
        socket->write(header);
        // Owned by the socket, so it stops when the client goes away.
        auto *timer = new QTimer(socket);
        // The body is copied, as the route reference ends with this call. With 5 bytes sent 2 at a
        // time, the ticks send 2, 2 and 1, and the last one closes.
        connect(timer, &QTimer::timeout, socket, [socket, timer, body = route.body, bytes = route.trickleBytes,
                                                  sent = qsizetype(0)]() mutable {
            socket->write(body.mid(sent, bytes));
            sent += bytes;
            if (sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(route.trickleMilliseconds);
        break;
    }
    case Behaviour::RedirectToItself:
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + url(path).toUtf8()
                      + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        break;
    case Behaviour::Garbage:
        // The length is given because the text holds a zero byte, at which it would otherwise end.
        socket->write(QByteArray("\x01\xfe\x00garbage, not a status line\r\n\r\n\xff\xff", 36));
        socket->disconnectFromHost();
        break;
    }
}

} // namespace orvalo::test
