#ifndef ORVANE_TESTS_APP_HTTP_SERVER_H
#define ORVANE_TESTS_APP_HTTP_SERVER_H

// A small HTTP/1.1 server on loopback (ephemeral port) for download tests: GET of
// a stored path answers 200 with its body, a redirected path its status and
// Location, anything else 404. Runs on the GUI thread's event loop; the requested
// paths are kept in order.
//
// HttpServer(HttpServer::Https) speaks TLS with a certificate for 127.0.0.1 made
// for it (by the openssl program); clients check it only after trust() has added
// it to the application's default SSL configuration.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace testsupport {

class TlsListener : public QTcpServer {
public:
    bool tls = false;
    QSslCertificate certificate;
    QSslKey key;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!tls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto *s = new QSslSocket(this);
        if (!s->setSocketDescriptor(descriptor)) {
            delete s;
            return;
        }
        s->setLocalCertificate(certificate);
        s->setPrivateKey(key);
        s->startServerEncryption();
        addPendingConnection(s);
    }
};

class HttpServer : public QObject {
public:
    enum Scheme { Http, Https };

    explicit HttpServer(Scheme scheme = Http) : scheme_(scheme)
    {
        server_.tls = scheme == Https;
        if (server_.tls) makeCertificate();
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }
    ~HttpServer() override { untrust(); }

    quint16 port() const { return server_.serverPort(); }
    QString base() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme_ == Https ? "https" : "http").arg(port());
    }
    // Https only: whether a certificate could be made (the openssl program ran).
    bool hasCertificate() const { return !server_.certificate.isNull() && !server_.key.isNull(); }

    // Clients of this process check the server against its certificate.
    void trust()
    {
        if (trusted_) return;
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        saved_ = c;
        c.setCaCertificates(c.caCertificates() << server_.certificate);
        QSslConfiguration::setDefaultConfiguration(c);
        trusted_ = true;
    }
    void untrust()
    {
        if (!trusted_) return;
        QSslConfiguration::setDefaultConfiguration(saved_);
        trusted_ = false;
    }

    void put(const QString &path, const QByteArray &body)
    {
        redirects_.remove(path);
        files_[path] = body;
    }
    void remove(const QString &path)
    {
        redirects_.remove(path);
        files_.remove(path);
    }
    // Requests for the path are answered with `status` and a Location header.
    void redirect(const QString &path, const QByteArray &location, int status = 302)
    {
        redirects_[path] = qMakePair(status, location);
    }
    // Requests for the path get no answer at all.
    void hold(const QString &path) { held_ << path; }
    const QStringList &requests() const { return requests_; }
    int count(const QString &path) const { return requests_.count(path); }

private:
    void makeCertificate()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem")), cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                       "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out",
                       cert});
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) return;
        QFile k(key), c(cert);
        if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly)) return;
        server_.key = QSslKey(k.readAll(), QSsl::Ec);
        server_.certificate = QSslCertificate(c.readAll());
    }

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
        auto moved = redirects_.constFind(path);
        if (line.value(0) == "GET" && moved != redirects_.constEnd()) {
            const QByteArray body = "<html><body>Moved</body></html>";
            reply = "HTTP/1.1 " + QByteArray::number(moved->first) + " Moved\r\nLocation: " + moved->second +
                    "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
        } else if (line.value(0) == "GET" && it != files_.constEnd()) {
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

    Scheme scheme_;
    TlsListener server_;
    QMap<QString, QByteArray> files_;
    QMap<QString, QPair<int, QByteArray>> redirects_;
    QMap<QTcpSocket *, QByteArray> pending_;
    QStringList requests_;
    QStringList held_;
    QSslConfiguration saved_;
    bool trusted_ = false;
};

} // namespace testsupport

#endif
