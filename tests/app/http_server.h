#ifndef ORVANE_TESTS_APP_HTTP_SERVER_H
#define ORVANE_TESTS_APP_HTTP_SERVER_H

// A small HTTP/1.1 server on loopback (ephemeral port) for download tests: GET of
// a stored path answers 200 with its body, anything else 404. Runs on the GUI
// thread's event loop; the requested paths are kept in order.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

class HttpServer : public QObject {
public:
    HttpServer()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return server_.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    void put(const QString &path, const QByteArray &body) { files_[path] = body; }
    void remove(const QString &path) { files_.remove(path); }
    // Requests for the path get no answer at all.
    void hold(const QString &path) { held_ << path; }
    const QStringList &requests() const { return requests_; }
    int count(const QString &path) const { return requests_.count(path); }

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &buf = pending_[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> line = buf.left(buf.indexOf("\r\n")).split(' ');
        pending_.remove(s);
        const QString path = line.size() >= 2 ? QString::fromLatin1(line[1]) : QString();
        requests_ << path;
        if (held_.contains(path)) return;
        QByteArray reply;
        auto it = files_.constFind(path);
        if (line.value(0) == "GET" && it != files_.constEnd()) {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                    QByteArray::number(it->size()) + "\r\nConnection: close\r\n\r\n" + *it;
        } else {
            const QByteArray body = "not here";
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
        }
        s->write(reply);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QString, QByteArray> files_;
    QMap<QTcpSocket *, QByteArray> pending_;
    QStringList requests_;
    QStringList held_;
};

} // namespace testsupport

#endif
