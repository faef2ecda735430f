#include "app/download_manager.h"

#include "spectrum/program_settings.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

QString defaultWebSource() { return QStringLiteral("https://data.maltrove.com/data"); }

QString webSource()
{
    ProgramSettings settings;
    settings.beginGroup(QStringLiteral("Application"));
    return settings.value(QStringLiteral("WebSource"), defaultWebSource()).toString();
}

DownloadManager::DownloadManager(QObject *parent) : QObject(parent)
{
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

DownloadManager::~DownloadManager() { abort(); }

void DownloadManager::download(const QUrl &url)
{
    abort();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_manager.get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &DownloadManager::downloadFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgress);
}

void DownloadManager::abort()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply) return;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void DownloadManager::downloadFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) return;
    reply->deleteLater();
    if (reply != m_reply) return;
    m_reply = nullptr;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.isValid() ? statusValue.toInt() : 0;
    // Only a 2xx body is what was asked for: a redirect or error page is never
    // handed on as a version file or a firmware container.
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300))) {
        emit results(reply->readAll());
        return;
    }
    if (status >= 300 && status < 400) {
        QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (target.isValid()) target = reply->url().resolved(target);
        const QString where = target.isValid() ? target.toDisplayString() : tr("another address");
        emit error(REDIRECTED, tr("The server redirected to %1; check 'web source' in Preferences.").arg(where));
        return;
    }
    const int code = reply->error() != QNetworkReply::NoError ? int(reply->error()) : HTTP_STATUS;
    if (status > 0) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        emit error(code, tr("The server answered %1 %2 for %3.")
                             .arg(status)
                             .arg(reason, reply->url().toDisplayString())
                             .simplified());
        return;
    }
    emit error(code, reply->errorString());
}

void DownloadManager::downloadProgress(qint64 bytesReceived, qint64 totalBytes)
{
    if (totalBytes <= 0) return;  // no size announced: a percentage would mean nothing
    emit progress(int(std::lround(float(bytesReceived) / float(totalBytes) * 100.0f)));
}
