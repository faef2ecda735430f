#ifndef ORVANE_APP_DOWNLOAD_MANAGER_H
#define ORVANE_APP_DOWNLOAD_MANAGER_H

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>


// The base address of the program update files and of the firmware downloads
// when the setting "Application/WebSource" is not set.
QString defaultWebSource();
// "Application/WebSource", or the default.
QString webSource();

// One HTTP GET per download(): the whole body of a 2xx reply, or an error. Any
// other reply is an error whose text names the HTTP status (and, for a
// redirect, its target), with the reply's network error code or one of the
// codes below. Redirections are not followed, so what arrives comes from the
// address asked for. A new download drops one still running without a signal.
class DownloadManager : public QObject {
    Q_OBJECT
public:
    explicit DownloadManager(QObject *parent = nullptr);
    ~DownloadManager() override;

    // Error codes of replies the network layer itself takes for a success.
    static constexpr int REDIRECTED = 1301;  // a 3xx status
    static constexpr int HTTP_STATUS = 1300; // any other status outside 2xx

    void download(const QUrl &url);
    // Drops the running download; it reports nothing.
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

signals:
    void results(QByteArray data);
    void progress(int progress);  // percent; only while the size is known
    void error(int errorNum, QString errorStr);

public slots:
    void downloadFinished();
    void downloadProgress(qint64 bytesReceived, qint64 totalBytes);

private:
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
};

#endif
