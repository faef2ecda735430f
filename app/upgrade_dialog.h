#ifndef ORVANE_APP_UPGRADE_DIALOG_H
#define ORVANE_APP_UPGRADE_DIALOG_H

#include "app/download_manager.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <memory>

class Ui_UpgradeDialog;

namespace app_detail {

enum class Unpack { Ok, Escapes, Failed };
// Extracts a ZIP archive into `folder` (which exists): regular files and folders
// only. An entry whose path would leave the folder (an absolute path, "..", a
// symbolic link) stops it before anything is written: Escapes.
Unpack unpackArchive(const QString &archive, const QString &folder);

} // namespace app_detail

// The program's self-update: fetches the version file from the web source,
// downloads the update archive when it names a newer version, unpacks it into a
// fresh private folder and starts the updater that came in it. Downloaded code is
// started only when the archive came over HTTPS with the server's certificate
// checked. Over plain HTTP the SHA-256 digest published beside the archive (the
// archive's name and ".sha256") only tells whether it arrived undamaged: the
// archive is kept, the operator is told where, and nothing is run.
//
// The main window runs one silently (setHide(true), then execute()) and closes
// itself on restartRequired().
class UpgradeDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpgradeDialog(QWidget *parent = nullptr);
    ~UpgradeDialog() override;

    void setHide(bool hide);
    // Starts an update check; does nothing while one is running.
    void execute();
    bool isRunning() const { return m_stage != Idle; }

    // Removes a folder with all its contents.
    static bool deleteDir(const QString &path);

    // The remote version is newer than ours: a.b.c weighed as a*65536 + b*256 + c.
    static bool isNewerVersion(const QString &remote, const QString &own);
    // Whether an archive from `source` may be run: it came over HTTPS.
    static bool mayRun(const QUrl &source);
    // Whether `digestFile` (the text of a ".sha256" file) names the archive's
    // SHA-256 digest.
    static bool digestMatches(const QByteArray &archive, const QByteArray &digestFile);

    // Where the last check left files: the folder the updater was started from,
    // or the one holding an archive that was not installed. Empty otherwise.
    QString lastFolder() const { return m_last_folder; }

    static const char *const MUTEX_NAME;     // "Orvane_Mutex"
    static const char *const UPDATER_NAME;   // "updater.exe"

signals:
    void restartRequired();

public slots:
    void downloadResultsVersion(QByteArray data);
    void downloadResultsUpdate(QByteArray data);
    void downloadProgress(int progress);
    void downloadError(int errorNum, QString errorStr);
    void reject() override;

private slots:
    void downloadResults(QByteArray data);
    void downloadResultsDigest(QByteArray data);

private:
    enum Stage { Idle, Version, Archive, Digest };

    void downloadVersion();
    void checkVersion(const QString &text);
    void downloadUpdate(const QString &archiveName);
    void install(const QByteArray &archive);
    enum DigestCheck { DigestMatches, DigestDiffers, NoDigest };
    void keepUnverified(DigestCheck digest);
    void finish();
    void pump();
    QString updateUrl(const QString &file) const;
    QWidget *boxParent();

    std::unique_ptr<Ui_UpgradeDialog> ui;
    DownloadManager m_manager;
    bool m_hide = false;
    QString m_bits = QStringLiteral("64");

    Stage m_stage = Idle;
    QString m_remote_version;
    QString m_archive_name;
    QUrl m_archive_url;
    QByteArray m_archive;
    QString m_last_folder;
};

#endif
