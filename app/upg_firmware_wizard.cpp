/*
 * Takes a firmware container from a file or a server, checks it, writes its image to the
 * instrument and has the instrument program itself. pageIdChanged drives this: page 1 obtains the
 * container and ends in decodeFirmware, which alone marks that page complete; page 2 runs
 * uploadFirmware and acts on its outcome. m_chosen_path carries the choice from one page to the
 * other. The upload runs on the GUI thread and pumps events between steps, so a close request can
 * arrive in the middle; m_uploading, m_programming and m_stop_requested tell reject and closeEvent
 * how to answer it.
 */
#include "app/upg_firmware_wizard.h"

#include "app/console.h"
#include "app/permissions.h"
#include "device/p3_comm.h"
#include "device/p3_protocol.h"
#include "device/pxx_wait.h"
#include "deviceui/item_model_utils.h"
#include "deviceui/params_dialog.h"
#include "spectrum/picked_file.h"
#include "spectrum/program_settings.h"

#include "ui_upg_firmware_wizard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

// The watermark lives in a static library, whose resource initialiser the linker
// would drop without a reference.
static void initWizardResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

const char *const UploadFirmwareWizard::DEV_LOG = "DEVICES";

namespace {

// How often one page is sent before the whole upload counts as failed.
const int kTries = 10;
// Whole seconds: 50000 ms give 50. The bar's range, the countdown and the moment of giving up all
// use this value, so they agree.
const int kProgramSeconds = P3_FLASH_FW_TIMEOUT_MS / 1000;
// Upper limit for the page size, whatever the instrument names in its reply to the erase command.
const int kMaxPageSize = 48000;
const int kMaxPages = 65536;  // page numbers travel as 16 bits

// "%d.%d" at the start of text: both numbers, or nothing is taken.
bool scanVersion(const QString &text, int &major, int &minor)
{
    // Blanks may stand before either number and other text may follow: "1. 20beta" gives 1 and 20.
    // "v1.20" does not match, and both outputs keep their old values. A number too large for an
    // int comes out of toInt as 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)\\.\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    major = m.captured(1).toInt();
    minor = m.captured(2).toInt();
    return true;
}

// Every way a password placed as the last element of `folder` may be written in
// a text about its address (as typed, percent-encoded, decoded for display),
// longest first.
QStringList secretForms(const QString &password, const QString &folder)
{
    if (password.isEmpty()) return {};
    QStringList forms{password, QString::fromLatin1(QUrl::toPercentEncoding(password))};
    // The added element makes this the same address that is downloaded later. The password is then
    // the last path element but one: "fw", "pw", "current" gives "pw" at size - 2.
    const QUrl url(folder + QStringLiteral("/current"));
    for (auto format : {QUrl::PrettyDecoded, QUrl::FullyDecoded, QUrl::FullyEncoded}) {
        const QStringList parts = url.path(format).split(QLatin1Char('/'));
        if (parts.size() >= 2) forms << parts[parts.size() - 2];
    }
    const QString shown = url.toDisplayString();
    const QString before = QStringLiteral("/fw/"), after = QStringLiteral("/current");
    // If the marker is missing, lastIndexOf gives -1 and from becomes 3, less than the marker's
    // length of 4, so the test below takes nothing.
    const int from = shown.lastIndexOf(before) + before.size(), to = shown.lastIndexOf(after);
    if (from >= before.size() && to > from) forms << shown.mid(from, to - from);
    // An empty form must not stay in the list: replacing an empty string in masked would put
    // asterisks between all the characters of the text.
    forms.removeAll(QString());
    forms.removeDuplicates();
    // A short form can be part of a longer one. For "a%", encoded as "a%25", replacing the short
    // form first would leave "25" standing in the text.
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

// Turns the first character of a serial number into the key that downloadInfoFirmwareFtp switches
// on. A digit gives its value, any other character its lower-case code, so "3..." gives 3 and both
// "A..." and "a..." give 97. An empty serial or a code above 255 gives 0, which is no known
// family.
int familyKey(const QString &serial)
{
    if (serial.isEmpty()) return 0;
    const QChar c = serial.at(0);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    const int code = c.toLower().unicode();
    return code > 255 ? 0 : code;
}

// Pads with a zero on the left: 7 becomes "07", while 12 stays "12".
QString twoDigits(unsigned v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

// A maxLength that turns negative as an int, such as one with all bits set, which becomes -1,
// means that imageLength takes the length from the file instead. A pageSize of zero or less
// becomes 64. The protocol may be null; the methods that use it test for that.
UploadFirmwareWizard::UploadFirmwareWizard(QWidget *parent, std::shared_ptr<P3Protocol> protocol,
                                           QString defaultFileName, unsigned int deviceId,
                                           unsigned long long maxLength, QString modelName,
                                           int scramblingAllowed, int pageSize)
    : QWizard(parent),
      ui(new Ui_UploadFirmwareWizard),
      m_protocol(std::move(protocol)),
      m_default_file_name(std::move(defaultFileName)),
      m_device_id(deviceId),
      m_max_length(int(maxLength)),
      m_model_name(std::move(modelName)),
      m_scrambling_allowed(scramblingAllowed),
      m_page_size(pageSize > 0 ? pageSize : 64)
{
    initWizardResources();
    ui->setupUi(this);
    const QPixmap watermark(QStringLiteral(":/images/upload_firmware.png"));
    for (QWizardPage *p : {static_cast<QWizardPage *>(ui->intro_page), static_cast<QWizardPage *>(ui->read_firmware_page),
                           static_cast<QWizardPage *>(ui->upload_firmware_page)})
        p->setPixmap(QWizard::WatermarkPixmap, watermark);

    connect(this, &QWizard::currentIdChanged, this, &UploadFirmwareWizard::pageIdChanged);
    connect(ui->browse_btn, &QPushButton::clicked, this, &UploadFirmwareWizard::browseBtnClicked);
    connect(&m_manager, &DownloadManager::progress, this, &UploadFirmwareWizard::dataProgress);
    connect(&m_manager, &DownloadManager::results, this, &UploadFirmwareWizard::dataResults);
    connect(&m_manager, &DownloadManager::error, this, &UploadFirmwareWizard::dataError);
    ui->details_tree->hide();
    ui->progress_bar->setRange(0, 100);
}

// Ends a running download while ui and the other members that its slots use still exist.
UploadFirmwareWizard::~UploadFirmwareWizard() { m_manager.abort(); }

void UploadFirmwareWizard::setP12Protocol(std::shared_ptr<P12Protocol> protocol) { m_p12 = std::move(protocol); }
void UploadFirmwareWizard::setP22Protocol(std::shared_ptr<P22Protocol> protocol) { m_p22 = std::move(protocol); }
void UploadFirmwareWizard::setP12VersionReader(VersionReader reader) { m_p12_version = std::move(reader); }

QString UploadFirmwareWizard::readP12Version() const
{
    // The reader holds the protocol it reads through; without one there is no text.
    return m_p12_version ? m_p12_version() : QString();
}

// Gives repaints and user events a turn between the steps of a long run. The wizard may have been
// closed by the time this returns, so a caller that goes on has to look at stopped().
void UploadFirmwareWizard::pump() { PXXWait::pump(100); }

// The clock must count in milliseconds. Only differences between its readings are used, so it may
// start anywhere; without one, programFirmware uses a steady timer of its own.
void UploadFirmwareWizard::setProgrammingClock(Clock clock) { m_clock = std::move(clock); }

// The instrument answers the programming command only once it has programmed
// itself, up to 50 s later: the command runs on a thread of its own meanwhile,
// and the page says what is going on and for how long it may still take. The
// 50 s are the wizard's clock's: once they are over, the command waits no more.
int UploadFirmwareWizard::programFirmware(bool scrambled, unsigned int checksum)
{
    std::atomic<bool> done{false};
    // Handed to the worker and read again only after the join, so it needs no lock. It starts as
    // "no reply", and a command that sets nothing ends as that.
    int result = PXX_RESULT_NO_REPLY;
    // This copy keeps the protocol alive for the worker, even if events handled in the loop below
    // were to release the member.
    std::shared_ptr<P3Protocol> protocol = m_protocol;
    // Set before the first pump, so that reject and closeEvent already refuse to close, and
    // cleared only once the worker has ended.
    m_programming = true;
    ui->progress_bar_upload->setRange(0, kProgramSeconds);
    // The programming's own request is the one given up, never another on the line.
    std::atomic<unsigned> request{0};
    std::thread worker([&] {
        protocol->flashFW(scrambled, checksum, &result, &request);
        done = true;
    });
    QElapsedTimer steady;
    steady.start();
    const Clock now = m_clock ? m_clock : Clock([&steady] { return steady.elapsed(); });
    const qint64 start = now();
    while (!done) {
        const qint64 elapsedMs = now() - start;
        // Asked again on every turn: the command may not be waiting yet.
        if (elapsedMs >= qint64(kProgramSeconds) * 1000) protocol->giveUpFlashFW(request.load());
        // The value is capped because the loop goes on until the worker is done, even past the
        // limit. After 12700 ms the page shows 12 on the bar and 38 s left; after 53000 ms it
        // shows 50 and 0 s left.
        const int elapsed = int(std::min<qint64>(elapsedMs / 1000, kProgramSeconds));
        ui->progress_bar_upload->setValue(elapsed);
        ui->upload_label->setText(tr("Programming the new firmware: the instrument may take up to %1 s (%2 s "
                                     "left). Do not switch it off.")
                                      .arg(kProgramSeconds)
                                      .arg(kProgramSeconds - elapsed));
        pump();
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The worker holds references to this method's local variables, so the method must not return
    // before this join.
    worker.join();
    m_programming = false;
    return result;
}

void UploadFirmwareWizard::pageIdChanged(int index)
{
    if (index == 0) {
        m_manager.abort();  // what it would bring belongs to the page we left
        return;
    }
    if (index == 1) {
        // Coming back to this page starts the choice afresh: an earlier container does not keep
        // Next enabled.
        ui->read_firmware_page->setComplete(false);
        ui->details_tree->clear();
        if (ui->radio_internet->isChecked()) {
            ui->browse_btn->hide();
            ui->progress_bar->show();
            ui->label_title->setText(tr("Connecting to the Maltrove firmware server..."));
            downloadInfoFirmwareFtp();
        } else {
            m_manager.abort();
            ui->progress_bar->hide();
            ui->browse_btn->show();
            ui->label_title->setText(tr("Select firmware file for device upgrade"));
        }
        return;
    }
    // Other ids, such as the -1 that QWizard uses for no page, need no action.
    if (index != 2) return;

    // A download that finished during the upload would replace m_chosen_path and run
    // decodeFirmware in the middle of it.
    m_manager.abort();
    ui->upload_firmware_page->setComplete(false);
    // Both flags must be right before uploadFirmware starts, since it pumps events and reads
    // m_stop_requested through stopped(). A request left from an earlier run would end the new one
    // at once.
    m_uploading = true;
    m_stop_requested = false;
    setUploadButtons(true);
    const Outcome outcome = uploadFirmware();
    m_uploading = false;
    // A lost line ends the wizard with its instrument, at whatever step it was.
    if (outcome != Succeeded && m_protocol && !m_protocol->online()) {
        endWithLostLine();
        return;
    }
    switch (outcome) {
    case Stopped: return;  // the wizard was closed meanwhile
    case Failed:
        // The failure stays on the page; Cancel closes the wizard as failed.
        setUploadButtons(false);
        return;
    case Succeeded:
    // The image has been written in both cases; declining only leaves it uninstalled, so the
    // wizard ends as accepted too.
    case Declined: accept(); return;
    case LineLost: return;
    }
}

// Told once, on the console; no box over a tab whose instrument is gone.
void UploadFirmwareWizard::endWithLostLine()
{
    const QString text = QStringLiteral("Firmware install: FAILURE: the connection to the instrument was lost");
    Console::log(DEV_LOG, text + QLatin1Char('\n'));
    ui->progress_bar_upload->setValue(0);
    ui->upload_label->setText(text);
    // Calls the base class directly, past the tests in this class's own reject. A wizard that is
    // already closed is not rejected a second time.
    if (isVisible()) QWizard::reject();
}

// Back, Next and Finish stay off on the upload page; Cancel only while it runs.
void UploadFirmwareWizard::setUploadButtons(bool running)
{
    for (WizardButton b : {BackButton, NextButton, FinishButton}) {
        if (QAbstractButton *w = button(b)) w->setEnabled(false);
    }
    if (QAbstractButton *cancel = button(CancelButton)) cancel->setEnabled(!running);
}

// A wizard that is no longer visible counts as stopped even if no request was recorded, so the
// upload does not go on behind a hidden window.
bool UploadFirmwareWizard::stopped() const { return m_stop_requested || !isVisible(); }

void UploadFirmwareWizard::reject()
{
    // Cancel and Escape wait for the upload; closing the window stops it, but not
    // a programming the instrument has begun. Once the line is gone nothing is
    // left to wait for: the wizard goes with its instrument at any step.
    const bool lineLost = m_protocol && !m_protocol->online();
    if (!lineLost && ((m_uploading && !m_stop_requested) || m_programming)) return;
    // When a lost line lets the close through during an upload, this makes stopped() true, so the
    // code still running in uploadFirmware can end.
    if (m_uploading) m_stop_requested = true;
    QWizard::reject();
}

void UploadFirmwareWizard::closeEvent(QCloseEvent *event)
{
    // programFirmware is still looping further down the call stack and updates this wizard's
    // widgets, so the window has to stay until it returns.
    if (m_programming) {
        event->ignore();
        return;
    }
    // Must come before the base call: QDialog's closeEvent calls reject(), which refuses to close
    // during an upload unless this flag is set.
    if (m_uploading) m_stop_requested = true;
    QWizard::closeEvent(event);
}

void UploadFirmwareWizard::onShow(QShowEvent *)
{
    if (QAbstractButton *b = button(FinishButton)) b->setEnabled(true);
    if (QAbstractButton *b = button(CancelButton)) b->setEnabled(false);
}

void UploadFirmwareWizard::downloadInfoFirmwareFtp()
{
    const QString web = webSource();
    ui->label_title->setText(tr("Connecting to the Maltrove firmware server..."));
    // 2 means that the information file is awaited, 3 the firmware itself. dataResults and
    // dataError go by this value and ignore what arrives in any other state.
    m_download_state = 2;

    const QString serial = m_protocol ? m_protocol->getSerial() : QString();
    const int key = familyKey(serial);
    // 2, 3 and 5 are serial numbers that begin with that digit; 97, 99 and 100 are the codes of
    // "a", "c" and "d". For any other key nothing is downloaded and the page stays incomplete.
    const bool known = key == 2 || key == 3 || key == 5 || key == 97 || key == 99 || key == 100;
    if (!known) {
        QMessageBox::warning(this, tr("Error"), tr("Couldn't find firmware for this device!"));
        return;
    }
    // Family 99 has its version read by the reader given to setP12VersionReader, the others by the
    // main protocol. An empty or unreadable text leaves m_dev_major and m_dev_minor unchanged.
    const QString version = key == 99 ? readP12Version() : (m_protocol ? m_protocol->getFWVersion() : QString());
    scanVersion(version, m_dev_major, m_dev_minor);

    switch (key) {
    case 2: {
        // The password becomes part of the address: it goes out only encrypted.
        if (QUrl(web).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            QMessageBox::warning(this, tr("Error"),
                                 tr("The firmware of this device is protected by a password, which is sent only "
                                    "over a secure connection.\nSet an HTTPS web source in Preferences."));
            return;
        }
        const QString password =
            QInputDialog::getText(this, tr("Ftp server"), tr("Enter password"), QLineEdit::Password);
        // Encoding keeps the password within one path element: "a/b" becomes "a%2Fb". It is put in
        // by an arg call of its own, after the web source, so its percent signs are not taken for
        // place markers.
        m_fw_folder = QStringLiteral("%1/bw3x/fw").arg(web) + QStringLiteral("/%1").arg(
                          QString::fromLatin1(QUrl::toPercentEncoding(password)));
        // Kept for masked, which takes these forms out of download error texts before they are
        // shown.
        m_secret_forms = secretForms(password, m_fw_folder);
        break;
    }
    case 3: m_fw_folder = QStringLiteral("%1/vn2/fw").arg(web); break;
    case 5:
        // Major and minor are packed into one number for the comparison. Version 0.22 gives 22 and
        // uses "fw"; 0.23 gives 23 and 1.0 gives 256, so both use "fw2".
        m_fw_folder = (m_dev_major * 256 + m_dev_minor > 22) ? QStringLiteral("%1/qx03/fw2").arg(web)
                                                             : QStringLiteral("%1/qx03/fw").arg(web);
        break;
    case 97: m_fw_folder = QStringLiteral("%1/qx03v2/fw").arg(web); break;
    case 99: m_fw_folder = QStringLiteral("%1/hz8/fw").arg(web); break;
    case 100: m_fw_folder = QStringLiteral("%1/qx07/fw").arg(web); break;
    }

    // The answer comes later, through dataResults or dataError.
    m_manager.download(QUrl(QStringLiteral("%1/current").arg(m_fw_folder)));
    ui->label_title->setText(tr("Downloading info about firmware..."));
}

// Reads the "version:" and "file:" entries and returns true only if the new version is higher than
// the device's. An entry whose value cannot be read makes the file invalid; an absent one does
// not. "version:1.20 file:abc.mfw" gives 1, 20 and "abc.mfw". The user has already been told the
// reason when this returns false.
bool UploadFirmwareWizard::decodeInfoFile(QByteArray *data)
{
    const int nul = data->indexOf('\0');
    const QString text = QString::fromLatin1(nul < 0 ? *data : data->left(nul));

    auto invalid = [this] {
        QMessageBox::warning(this, QStringLiteral("Inportant"), QStringLiteral("Invalid information file"));
        return false;
    };
    const int v = text.indexOf(QLatin1String("version:"));
    // 8 is the length of "version:", so the scan starts right behind the colon.
    if (v >= 0 && !scanVersion(text.mid(v + 8), m_new_major, m_new_minor)) return invalid();
    m_fw_file_name.clear();
    const int f = text.indexOf(QLatin1String("file:"));
    if (f >= 0) {
        // The name ends at the first blank or line break and is cut after 1023 characters.
        static const QRegularExpression name(QStringLiteral("^\\s*(\\S{1,1023})"));
        const QRegularExpressionMatch m = name.match(text.mid(f + 5));
        if (!m.hasMatch()) return invalid();
        m_fw_file_name = m.captured(1);
    }
    // A "password:" entry may follow; it is not used here.

    std::printf("old:%d.%d new:%d.%d\n", m_dev_major, m_dev_minor, m_new_major, m_new_minor);
    std::fflush(stdout);
    // Version 1.4 packs to 260 and 1.3 to 259. Equal versions do not count as new. The order holds
    // as long as the minor number stays below 256.
    if (m_new_major * 256 + m_new_minor > m_dev_major * 256 + m_dev_minor) return true;
    ui->label_title->setText(tr("Inquiry finished"));
    QMessageBox::warning(this, QStringLiteral("No new firmware"), QStringLiteral("No new firmware version available!"));
    return false;
}

void UploadFirmwareWizard::downloadFirmwareFtp()
{
    ui->label_title->setText(tr("Downloading new firmware..."));
    // Set before the request, so that its result is saved as firmware and not read as another
    // information file.
    m_download_state = 3;
    // The two-argument form of arg fills both places in one pass. With chained calls, a "%2F" in
    // the encoded folder would be taken for the second place marker.
    m_manager.download(QUrl(QStringLiteral("%1/%2").arg(m_fw_folder, m_fw_file_name)));
}

void UploadFirmwareWizard::dataProgress(int progress) { ui->progress_bar->setValue(progress); }

void UploadFirmwareWizard::dataResults(QByteArray data)
{
    if (m_download_state == 2) {
        ui->label_title->setText(tr("Info about firmware downloaded."));
        if (decodeInfoFile(&data)) downloadFirmwareFtp();
        return;
    }
    if (m_download_state != 3) return;
    ui->label_title->setText(tr("Downloaded a new firmware."));
    // A file of our own, removed with the wizard.
    m_downloaded.reset(new QTemporaryFile(QDir::tempPath() + QStringLiteral("/new_firmware-XXXXXX.mfw")));
    // A short write counts as a failure, and the flush brings out errors that buffering would
    // otherwise hide until later.
    const bool ok = m_downloaded->open() && m_downloaded->write(data) == data.size() && m_downloaded->flush();
    if (!ok) {
        // A file that could not be opened has no name yet, so the message shows the template
        // instead.
        const QString path = m_downloaded->fileName().isEmpty() ? m_downloaded->fileTemplate() : m_downloaded->fileName();
        QMessageBox::information(this, tr("FTP"), tr("Unable to save the file %1: %2.").arg(path, m_downloaded->errorString()));
        m_downloaded.reset();
        return;
    }
    m_chosen_path = m_downloaded->fileName();
    // Closing leaves the temporary file on disk; it goes when m_downloaded is destroyed or
    // replaced. The object has to outlive this method because uploadFirmware opens the path again.
    m_downloaded->close();
    decodeFirmware();
}

void UploadFirmwareWizard::dataError(int, QString errorStr)
{
    // An error that arrives outside the two download states must not overwrite the page's title.
    if (m_download_state != 2 && m_download_state != 3) return;
    // The text names the address, and with it the password in its path.
    ui->label_title->setText(tr("Download failed: %1").arg(masked(errorStr)));
}

QString UploadFirmwareWizard::masked(QString text) const
{
    for (const QString &form : m_secret_forms) text.replace(form, QStringLiteral("*****"));
    return text;
}

void UploadFirmwareWizard::browseBtnClicked()
{
    const bool guru = Permissions::my(this) == Permissions::UBERGURU;
    QString filter = QStringLiteral("Maltrove firmware (*.mfw)");
    if (guru) filter += QStringLiteral(";;Maltrove raw binary firmware (*.*)");
    ProgramSettings settings;
    const QString start = settings.value(QStringLiteral("LastSaveLoadDir"), QDir::currentPath()).toString() +
                          QLatin1Char('/') + m_default_file_name;

    QFileDialog dialog(this, QStringLiteral("Choose firmware to upload"), start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A cancelled dialog gives an empty path, and the method ends on the next line.
    m_chosen_path = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    if (m_chosen_path.isEmpty()) return;

    if (guru && m_chosen_path.endsWith(QLatin1String(".bin"))) {
        const QString binary = m_chosen_path;
        // Only the last ".bin" is exchanged: "unit.bin" becomes "unit.mfw", and "a.bin.bin"
        // becomes "a.bin.mfw".
        const QString proposed = binary.left(binary.lastIndexOf(QLatin1String(".bin"))) + QStringLiteral(".mfw");
        ParamsDialog params(QStringLiteral("Create MFW from binary"), QString(), 0, nullptr);
        params.setCaption(QStringLiteral("Create MFW from binary"));
        params.addParam(QStringLiteral("MFW file name"), proposed, "")
            ->addParam(QStringLiteral("Encrypt file"), true, ParamsDialog::NO_GROUP)
            ->addParam(QStringLiteral("Major version:"), QVariant(0), QVariant(0), QVariant(255), 0)
            ->addParam(QStringLiteral("Minor version:"), QVariant(0), QVariant(0), QVariant(255), 0);
        // If this dialog is cancelled, the path still names the binary, and decodeFirmware judges
        // it like any other chosen file.
        if (params.exec() == QDialog::Accepted) {
            const QString output = params.value(QStringLiteral("MFW file name"), QString(), QString()).toString();
            // The tick alone is not enough: the image is encrypted only if m_scrambling_allowed is
            // non-zero as well.
            const bool encrypt = params.value(QStringLiteral("Encrypt file"), QString(), true).toBool() &&
                                 m_scrambling_allowed != 0;
            const unsigned major = params.value(QStringLiteral("Major version:"), QString(), 0).toUInt();
            const unsigned minor = params.value(QStringLiteral("Minor version:"), QString(), 0).toUInt();
            if (!createMFW(output, binary, m_device_id, m_model_name, major, minor, encrypt, m_max_length)) {
                Console::log(DEV_LOG, QStringLiteral("Failed to create firmware from binary file %1!\n")
                                          .arg(Console::escape(binary)));
                return;
            }
            m_chosen_path = output;
            Console::log(DEV_LOG, QStringLiteral("Firmware succesfully created."));
        }
    }
    // Taken from the dialog and not from m_chosen_path, which may by now name a container created
    // in another folder.
    const QString picked = dialog.selectedFiles().value(0);
    decodeFirmware();
    // The next dialog starts where firmware came from, never beside a file refused.
    if (ui->read_firmware_page->isComplete())
        settings.setValue(QStringLiteral("LastSaveLoadDir"), QFileInfo(picked).absolutePath());
}

// A fixed length from the constructor wins, whatever the size of the file. Otherwise the image is
// what follows the header: a file 1000 bytes longer than the header gives 1000. A result of -1
// means that the image is too large, and loadChosen then refuses the file.
int UploadFirmwareWizard::imageLength(qint64 fileSize) const
{
    if (m_max_length >= 0) return m_max_length;
    const qint64 size = fileSize - MFW_HEADER_SIZE;
    if (size <= 0) return 0;  // the load then says the file is too short
    return size > kMaxFirmwareImageBytes ? -1 : int(size);
}

bool UploadFirmwareWizard::loadChosen(MFWHeader &header, QByteArray &buffer, QString *why) const
{
    if (why) why->clear();
    if (m_chosen_path.isEmpty()) return false;
    // No container is larger than its image can be: a larger file is not read.
    const qint64 most = qint64(m_max_length >= 0 ? m_max_length : kMaxFirmwareImageBytes) + MFW_HEADER_SIZE;
    QFile file;
    if (openPickedFile(m_chosen_path, most, QStringLiteral("a firmware container"), file, why) != PickedRead::Read)
        return false;
    const int length = imageLength(file.size());
    if (length < 0) return false;
    // Bytes that the load does not fill stay 0xFF, the value that erased flash memory holds.
    buffer = QByteArray(length, char(0xFF));
    return loadMFW(file, m_chosen_path, header, buffer);
}

void UploadFirmwareWizard::decodeFirmware()
{
    // A container that does not pass leaves Next off, whatever came before it.
    ui->read_firmware_page->setComplete(false);
    MFWHeader h;
    QByteArray buffer;
    QString why;
    if (!loadChosen(h, buffer, &why)) {
        tellPickedRefusal(this, tr("Wrong firmware"), tr("Wrong firmware file!"), why);
        return;
    }
    qDebug() << "firmware device id" << h.device_id << "wizard device id" << m_device_id;
    // A container can be intact and still belong to another kind of instrument, so its id is
    // compared before any details are shown.
    if (h.device_id != m_device_id) {
        Console::log(DEV_LOG, QStringLiteral("Firmware is not suitable for this kind of device!\n"));
        QMessageBox::critical(this, QStringLiteral("Firmware upload error"),
                              QStringLiteral("Firmware is not suitable for this kind of device!"));
        return;
    }

    QTreeWidget *tree = ui->details_tree;
    tree->show();
    tree->clear();
    auto row = [tree](const QString &param, const QString &value) { addSummaryRow(tree, param, value); };
    row(QStringLiteral("Description:"), mfwDescription(h));
    row(QStringLiteral("Version:"), QStringLiteral("%1.%2").arg(mfwMajor(h)).arg(mfwMinor(h)));
    // The low byte is shown first, then the second byte, then the upper 16 bits: 0x00640203
    // appears as "3.2 100".
    row(QStringLiteral("Create date:"),
        QStringLiteral("%1.%2 %3").arg(h.date & 0xFF).arg((h.date >> 8) & 0xFF).arg(h.date >> 16));
    // One byte for each part, the highest first: 0x000D0509 appears as "13:05:09".
    row(QStringLiteral("Create time:"), QStringLiteral("%1:%2:%3")
                                            .arg(twoDigits((h.time >> 16) & 0xFF), twoDigits((h.time >> 8) & 0xFF),
                                                 twoDigits(h.time & 0xFF)));
    row(QStringLiteral("Encrypted:"), isMFWEncrypted(h) ? QStringLiteral("Yes") : QStringLiteral("No"));
    resizeSummaryColumns(tree);
    ui->read_firmware_page->setComplete(true);
}

// Loads the container, erases the external flash, writes the image page by page, asks, and starts
// the programming, all before it returns. Failures go through refuse or transferFailed up to the
// end of the writing; both give LineLost and show no box when the instrument is offline. The pages
// count on being sent in order from 0.
UploadFirmwareWizard::Outcome UploadFirmwareWizard::uploadFirmware()
{
    auto errorBox = [this](const QString &text) {
        QMessageBox::critical(this, QStringLiteral("Firmware upload error"), text);
    };
    // An instrument that went away mid-way: its line, not the firmware, failed
    // (pageIdChanged tells it). Failures before anything is written: the reason
    // stays on the page.
    auto refuse = [this, &errorBox](const QString &text) {
        if (m_protocol && !m_protocol->online()) return LineLost;
        Console::log(DEV_LOG, text + QLatin1Char('\n'));
        ui->upload_label->setText(text);
        errorBox(text);
        return Failed;
    };
    auto transferFailed = [this, &errorBox] {
        if (m_protocol && !m_protocol->online()) return LineLost;
        Console::log(DEV_LOG, QStringLiteral("Firmware upload: FAILED UPLOAD\n"));
        ui->progress_bar_upload->setValue(0);
        ui->upload_label->setText(tr("Error while writing firmware to device!"));
        // Lets the label and the emptied bar be painted before the box blocks the method.
        pump();
        errorBox(QStringLiteral("Error while writing firmware to device!"));
        return Failed;
    };

    Console::log(DEV_LOG, QStringLiteral("Erasing external flash.\n"));
    ui->upload_label->setText(tr("Erasing external flash, please wait..."));
    pump();
    if (stopped()) return Stopped;

    // The container is loaded and checked before the erase command, so a file that is refused
    // leaves the external flash as it was.
    MFWHeader header;
    QByteArray buffer;
    // Checked again: the family too, since the file may have changed since.
    if (!loadChosen(header, buffer) || header.device_id != m_device_id)
        return refuse(QStringLiteral("Error while checking firmware!"));

    int reply = 0;
    if (!m_protocol || !m_protocol->eraseExtFlash(reply)) return refuse(QStringLiteral("Error while erasing external flash!"));
    // A reply of 64 or less keeps the present page size, a larger one replaces it: 512 gives 512,
    // and 60000 is cut to 48000. The fixed size for device id 16 comes last, so it overrides the
    // reply.
    if (reply > 64) m_page_size = reply;
    if (m_page_size > kMaxPageSize) m_page_size = kMaxPageSize;
    if (m_device_id == 16) m_page_size = 256;

    const int total = buffer.size();
    // An image of 1000 bytes with pages of 256 gives 3 full pages and a rest of 232, so 4 pages in
    // all.
    const int full = total / m_page_size;
    const int rest = total % m_page_size;
    // The numbers run from 0 to 65535; one more page would wrap round to 0 and land on the first.
    if (full + (rest ? 1 : 0) > kMaxPages) {
        Console::log(DEV_LOG, QStringLiteral("The firmware image has more pages than the instrument can number.\n"));
        return transferFailed();
    }

    Console::log(DEV_LOG, QStringLiteral("Writing firmware to device.\n"));
    ui->upload_label->setText(tr("Writing firmware to device, please wait ..."));
    ui->progress_bar_upload->setRange(0, full + 1);
    ui->progress_bar_upload->setValue(0);

    const auto *data = reinterpret_cast<const unsigned char *>(buffer.constData());
    // Sends one page, again if need be, until it is accepted, the tries are used up or the line is
    // lost. The cast to short keeps the 16 bits of the number: page 40000 travels as -25536, which
    // has the same bits.
    auto send = [this](int page, const unsigned char *bytes, int length) {
        for (int t = 0; t < kTries && m_protocol->online(); ++t)
            if (m_protocol->writeExtFlash(short(page), bytes, unsigned(length))) return true;
        return false;
    };
    for (int j = 0; j < full; ++j) {
        ui->progress_bar_upload->setValue(j);
        pump();
        qDebug() << j << "/" << full;
        if (!send(j, data + size_t(j) * size_t(m_page_size), m_page_size)) {
            Console::log(DEV_LOG, QStringLiteral("Error copying data...\n"));
            return transferFailed();
        }
        // A stop takes effect between two pages, not within one.
        if (stopped()) break;
    }
    if (rest) {
        pump();
        // The last part takes the page number after the full ones and is sent at its own length,
        // without padding. In the example of 1000 bytes it is page 3, from byte 768 on.
        if (!send(full, data + (total - rest), rest)) {
            Console::log(DEV_LOG, QStringLiteral("Error copying data rest...\n"));
            return transferFailed();
        }
    }
    // A wizard closed during the writing must not go on to ask about the install.
    if (stopped()) return Stopped;

    ui->progress_bar_upload->setValue(ui->progress_bar_upload->maximum());
    ui->upload_label->setText(tr("Firmware upload: written succesfully."));
    pump();
    // No button is the default, and any answer but Yes leaves the image written but not installed.
    const auto answer = QMessageBox::question(this, QStringLiteral("Firmware uploaded."),
                                              QStringLiteral("Do you really want to install the new firmware?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // The box runs an event loop for as long as it is open, so the line may have gone down in the
    // meantime.
    if (answer != QMessageBox::Yes) return m_protocol->online() ? Declined : LineLost;

    Console::log(DEV_LOG, QStringLiteral("Starting memory flashing process ...\n"));
    ui->upload_label->setText(QStringLiteral("Starting memory flashing process ..."));
    ui->progress_bar_upload->setValue(0);
    pump();
    std::printf("pred flash raw chsum:%x\n", unsigned(header.raw_checksum));
    std::fflush(stdout);
    const int result = programFirmware(isMFWEncrypted(header), header.raw_checksum);
    if (result != PXX_RESULT_OK) {
        // Tested before the result is looked at more closely, because a lost line can leave "no
        // reply" behind as well and would be reported as a silent instrument.
        if (!m_protocol->online()) return LineLost;
        if (result == PXX_RESULT_NO_REPLY) {
            const QString text = tr("Firmware install: FAILURE: the instrument stopped answering; it did not report "
                                    "the end of the programming within %1 s.")
                                     .arg(kProgramSeconds);
            Console::log(DEV_LOG, text + QLatin1Char('\n'));
            ui->upload_label->setText(text);
            errorBox(text);
            return Failed;
        }
        Console::log(DEV_LOG, QStringLiteral("Firmware install: FAILURE\n"));
        ui->upload_label->setText(QStringLiteral("Firmware install: FAILURE"));
        return Failed;
    }
    Console::log(DEV_LOG, QStringLiteral("Firmware install: SUCCESS\n"));
    ui->upload_label->setText(QStringLiteral("Firmware install: SUCCESS"));
    // A range of 0 to 1 with the value 1 shows a full bar, whatever second the countdown had
    // reached.
    ui->progress_bar_upload->setRange(0, 1);
    ui->progress_bar_upload->setValue(1);
    pump();
    return Succeeded;
}
