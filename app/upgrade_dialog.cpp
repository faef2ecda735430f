#include "app/upgrade_dialog.h"

#include "app/version.h"
#include "device/pxx_wait.h"

#include "ui_upgrade_dialog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QVector>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <cstdint>

const char *const UpgradeDialog::MUTEX_NAME = "Orvane_Mutex";
const char *const UpgradeDialog::UPDATER_NAME = "updater.exe";

namespace {

const char *const ARCHIVE_FILE = "updater.zip";
const char *const EXECUTABLE_NAME = "orvane.exe";

// Texts from the server end up in these boxes, so they are never read as HTML.
int showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

// A fresh folder of our own: a fixed name in the shared temporary folder could be
// prepared by anyone beforehand. Kept after we exit, for the updater.
QString makePrivateFolder()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/upg_orv-XXXXXX"));
    if (!dir.isValid()) return QString();
    dir.setAutoRemove(false);
    return dir.path();
}

bool writeWhole(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool isLinkEntry(const QuaZipFileInfo64 &info)
{
    return info.isSymbolicLink() || ((info.externalAttr >> 16) & 0170000u) == 0120000u;
}

} // namespace

namespace app_detail {

Unpack unpackArchive(const QString &archive, const QString &folder)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip)) return Unpack::Failed;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());

    struct Entry {
        QString target;
        bool isDir;
        QFile::Permissions perms;
    };
    QVector<Entry> entries;
    // Every name is checked before anything is written.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) return Unpack::Failed;
        const QString &name = info.name;
        if (name.isEmpty()) return Unpack::Failed;
        if (QDir::isAbsolutePath(name) || isLinkEntry(info)) return Unpack::Escapes;
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
        const bool isDir = name.endsWith(QLatin1Char('/'));
        if (target == root && isDir) {
            entries.push_back({QString(), true, {}});
            continue;
        }
        if (!target.startsWith(root + QLatin1Char('/'))) return Unpack::Escapes;
        const bool fromUnix = (info.versionCreated >> 8) == 3;
        entries.push_back({target, isDir, fromUnix ? info.getPermissions() : QFile::Permissions()});
    }
    if (zip.getZipError() != UNZ_OK) return Unpack::Failed;

    int i = 0;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++i) {
        if (i >= entries.size()) return Unpack::Failed;
        const Entry &e = entries[i];
        if (e.target.isEmpty()) continue;
        if (e.isDir) {
            if (!QDir().mkpath(e.target)) return Unpack::Failed;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(e.target).path())) return Unpack::Failed;
        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly)) return Unpack::Failed;
        QFile out(e.target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Unpack::Failed;
        for (;;) {
            const qint64 n = in.read(chunk.data(), chunk.size());
            if (n < 0) return Unpack::Failed;
            if (n == 0) break;
            if (out.write(chunk.constData(), n) != n) return Unpack::Failed;
        }
        in.close();
        if (in.getZipError() != UNZ_OK) return Unpack::Failed;  // CRC mismatch among others
        out.close();
        if (out.error() != QFileDevice::NoError) return Unpack::Failed;
        if (e.perms)
            out.setPermissions(e.perms | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                               QFileDevice::WriteUser);
    }
    if (zip.getZipError() != UNZ_OK || i != entries.size()) return Unpack::Failed;
    return Unpack::Ok;
}

} // namespace app_detail

UpgradeDialog::UpgradeDialog(QWidget *parent) : QDialog(parent), ui(new Ui_UpgradeDialog)
{
    ui->setupUi(this);
    connect(&m_manager, &DownloadManager::error, this, &UpgradeDialog::downloadError);
    connect(&m_manager, &DownloadManager::results, this, &UpgradeDialog::downloadResults);
    connect(&m_manager, &DownloadManager::progress, this, &UpgradeDialog::downloadProgress);
    // Cancel stops the check and closes the dialog.
    connect(ui->btn_cancel, &QPushButton::clicked, this, &UpgradeDialog::reject);
}

UpgradeDialog::~UpgradeDialog() = default;

void UpgradeDialog::setHide(bool hide) { m_hide = hide; }

void UpgradeDialog::pump() { PXXWait::pump(100); }

QWidget *UpgradeDialog::boxParent() { return isVisible() ? this : nullptr; }

QString UpgradeDialog::updateUrl(const QString &file) const
{
    return QStringLiteral("%1/orvane/update%2/%3").arg(webSource(), m_bits, file);
}

void UpgradeDialog::execute()
{
    if (m_stage != Idle) return;
    m_stage = Version;
    m_last_folder.clear();
    if (!m_hide) {
        setModal(true);
        show();
        pump();
        activateWindow();
        setFocus();
        pump();
        if (m_stage != Version) return;  // cancelled meanwhile
    }
    downloadVersion();
}

void UpgradeDialog::downloadVersion()
{
    ui->label->setText(QStringLiteral("Looking for a new version..."));
    ui->progressBar->setRange(0, 0);
    ui->progressBar->setValue(0);
    pump();
    if (m_stage != Version) return;
    m_manager.download(QUrl(updateUrl(QStringLiteral("current"))));
}

void UpgradeDialog::downloadResults(QByteArray data)
{
    switch (m_stage) {
    case Version: downloadResultsVersion(data); break;
    case Archive: downloadResultsUpdate(data); break;
    case Digest: downloadResultsDigest(data); break;
    case Idle: break;
    }
}

void UpgradeDialog::downloadResultsVersion(QByteArray data)
{
    if (m_stage != Version) return;
    checkVersion(QString::fromLatin1(data));
}

void UpgradeDialog::checkVersion(const QString &text)
{
    const QStringList fields = text.split(QRegularExpression(QStringLiteral("\\s+")));
    auto invalid = [this] {
        if (!m_hide) showBox(boxParent(), QMessageBox::Critical, "Error", "Invalid information file");
        finish();
    };
    if (fields.size() < 2 || fields[1].split(QLatin1Char('.')).size() != 3) return invalid();

    if (!isNewerVersion(fields[1], QString::fromLatin1(orvaneVersion()))) {
        if (!m_hide)
            showBox(boxParent(), QMessageBox::Critical, "No new software", "No new software version available!");
        finish();
        return;
    }
    // A line end after a fifth field leaves an empty sixth one: no archive either.
    if (fields.size() < 6 || fields[5].isEmpty()) return invalid();
    m_remote_version = fields[1];
    if (m_hide) {
        const int answer = showBox(nullptr, QMessageBox::Question, "New Orvane!", "Do you want to install the new Orvane?",
                                   QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            m_stage = Idle;
            return;
        }
        if (m_stage != Version) return;
    }
    downloadUpdate(fields[5]);
}

void UpgradeDialog::downloadUpdate(const QString &archiveName)
{
    m_stage = Archive;
    m_archive_name = archiveName;
    ui->label->setText(QStringLiteral("Downloading a new version..."));
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    pump();
    if (m_stage != Archive) return;
    m_archive_url = QUrl(updateUrl(archiveName));
    m_manager.download(m_archive_url);
}

void UpgradeDialog::downloadProgress(int progress)
{
    if (m_stage != Archive) return;
    activateWindow();
    pump();
    ui->progressBar->setValue(progress);
    pump();
}

void UpgradeDialog::downloadResultsUpdate(QByteArray data)
{
    if (m_stage != Archive) return;
    ui->label->setText(QStringLiteral("Unpacking files..."));
    ui->progressBar->setRange(0, 0);
    pump();
    if (m_stage != Archive) return;
    m_archive = data;
    if (mayRun(m_archive_url)) {
        install(m_archive);
        return;
    }
    // Plain HTTP: whoever can change the archive on the way can change a digest
    // fetched the same way, so the digest only tells a damaged download; the
    // archive is kept and nothing is run.
    m_stage = Digest;
    m_manager.download(QUrl(updateUrl(m_archive_name + QStringLiteral(".sha256"))));
}

void UpgradeDialog::downloadResultsDigest(QByteArray data)
{
    if (m_stage != Digest) return;
    keepUnverified(digestMatches(m_archive, data) ? DigestMatches : DigestDiffers);
}

void UpgradeDialog::downloadError(int errorNum, QString errorStr)
{
    if (m_stage == Idle) return;
    if (m_stage == Digest) { // no digest published
        keepUnverified(NoDigest);
        return;
    }
    QString text;
    if (errorNum == DownloadManager::REDIRECTED)
        text = errorStr;
    else if (errorNum == 3)
        text = QStringLiteral("Could not connect to maltrove server!\n Check 'web source' in Preferences.");
    else if (errorNum == 203)
        text = QStringLiteral("Could not download information from server!\n Check 'web source' in Preferences.");
    else
        text = QStringLiteral("%1 - %2").arg(errorNum).arg(errorStr);
    m_stage = Idle;
    showBox(nullptr, QMessageBox::Critical, "Error", text);
    finish();
}

void UpgradeDialog::install(const QByteArray &archive)
{
    auto cannotUpgrade = [this](const QString &folder) {
        if (!folder.isEmpty()) deleteDir(folder);
        showBox(boxParent(), QMessageBox::Warning, "Error", "Cannot upgrade!\nRun in administration mode?");
        finish();
    };
    const QString folder = makePrivateFolder();
    if (folder.isEmpty()) return cannotUpgrade(folder);
    const QString zipPath = folder + QLatin1Char('/') + QLatin1String(ARCHIVE_FILE);
    if (!writeWhole(zipPath, archive)) return cannotUpgrade(folder);

    switch (app_detail::unpackArchive(zipPath, folder)) {
    case app_detail::Unpack::Ok: break;
    case app_detail::Unpack::Failed: return cannotUpgrade(folder);
    case app_detail::Unpack::Escapes:
        deleteDir(folder);
        showBox(boxParent(), QMessageBox::Critical, "Error",
                "Invalid update archive!\nAn entry would be written outside its folder; nothing was installed.");
        finish();
        return;
    }

    const QString program = folder + QLatin1Char('/') + QLatin1String(UPDATER_NAME);
    const QFileInfo updater(program);
    if (!updater.isFile() || updater.isSymLink()) return cannotUpgrade(folder);
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

    const QString cwd = QDir::currentPath();
    const QStringList args = {
        QStringLiteral("@%1@").arg(QLatin1String(MUTEX_NAME)),
        QStringLiteral("@%1@").arg(QDir::toNativeSeparators(folder + QStringLiteral("/update"))),
        QStringLiteral("@%1@").arg(QDir::toNativeSeparators(cwd)),
        QStringLiteral("@%1@").arg(QDir::toNativeSeparators(cwd)),
        QStringLiteral("@%1@").arg(QLatin1String(EXECUTABLE_NAME)),
    };
    if (!QProcess::startDetached(program, args, cwd)) return cannotUpgrade(folder);
    m_last_folder = folder;
    emit restartRequired();
    finish();
}

void UpgradeDialog::keepUnverified(DigestCheck digest)
{
    const QString folder = makePrivateFolder();
    const QString path = folder + QLatin1Char('/') + QLatin1String(ARCHIVE_FILE);
    const bool saved = !folder.isEmpty() && writeWhole(path, m_archive);
    QString why = QStringLiteral("Orvane %1 is available, but it came over plain HTTP, so it was not installed: only "
                                 "an update downloaded over HTTPS is run.")
                      .arg(m_remote_version);
    switch (digest) {
    case DigestMatches:
        why += QStringLiteral("\nIt matches the digest published beside it, so it arrived undamaged.");
        break;
    case DigestDiffers:
        why += QStringLiteral("\nIt does NOT match the digest published beside it: it was damaged or changed on "
                              "the way.");
        break;
    case NoDigest: why += QStringLiteral("\nNo digest is published beside it to check it against."); break;
    }
    if (saved) {
        m_last_folder = folder;
        showBox(boxParent(), QMessageBox::Information, "New Orvane!",
                why + QStringLiteral("\nThe update archive was saved as:\n%1").arg(QDir::toNativeSeparators(path)));
    } else {
        if (!folder.isEmpty()) deleteDir(folder);
        showBox(boxParent(), QMessageBox::Warning, "New Orvane!", why + QStringLiteral("\nIt could not be saved."));
    }
    finish();
}

void UpgradeDialog::finish()
{
    m_stage = Idle;
    m_archive.clear();
    close();
}

void UpgradeDialog::reject()
{
    m_manager.abort();
    m_stage = Idle;
    m_archive.clear();
    QDialog::reject();
}

bool UpgradeDialog::deleteDir(const QString &path)
{
    if (path.isEmpty()) return false;
    return QDir(path).removeRecursively();
}

bool UpgradeDialog::isNewerVersion(const QString &remote, const QString &own)
{
    auto weight = [](const QString &v) {
        const QStringList p = v.split(QLatin1Char('.'));
        // Signed 32-bit with wrap-around, as the weights have always been summed.
        const uint32_t w = uint32_t(p.value(0).toInt()) * 65536u + uint32_t(p.value(1).toInt()) * 256u +
                           uint32_t(p.value(2).toInt());
        return int32_t(w);
    };
    return weight(remote) > weight(own);
}

bool UpgradeDialog::mayRun(const QUrl &source)
{
    // The network layer checks the server's certificate and fails the download
    // when it does not hold.
    return source.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool UpgradeDialog::digestMatches(const QByteArray &archive, const QByteArray &digestFile)
{
    // "<hex digest>", optionally followed by blanks and the file name.
    const QByteArray text = digestFile.simplified();
    const int blank = text.indexOf(' ');
    const QByteArray hex = (blank < 0 ? text : text.left(blank)).toLower();
    if (hex.size() != 64) return false;
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return hex == QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
}
