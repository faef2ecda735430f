#include "app/download_manager.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#include <cmath>

QString defaultWebSource() { return QStringLiteral("https://data.maltrove.com/data"); }

QString webSource()
{
    QSettings settings;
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
    if (reply->error() != QNetworkReply::NoError)
        emit error(int(reply->error()), reply->errorString());
    else
        emit results(reply->readAll());
}

void DownloadManager::downloadProgress(qint64 bytesReceived, qint64 totalBytes)
{
    if (totalBytes <= 0) return;  // no size announced: a percentage would mean nothing
    emit progress(int(std::lround(float(bytesReceived) / float(totalBytes) * 100.0f)));
}
