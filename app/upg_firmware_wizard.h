#ifndef ORVANE_APP_UPG_FIRMWARE_WIZARD_H
#define ORVANE_APP_UPG_FIRMWARE_WIZARD_H

#include "app/download_manager.h"
#include "app/fw_utils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWizard>
#include <QWizardPage>

#include <functional>
#include <memory>

class P3Protocol;
class P12Protocol;
class P22Protocol;
class QCloseEvent;
class QShowEvent;
class QTemporaryFile;
class Ui_UploadFirmwareWizard;

namespace app_detail {

// A wizard page whose Next (or Finish) the wizard itself allows.
class FirmwarePage : public QWizardPage {
    Q_OBJECT
public:
    explicit FirmwarePage(QWidget *parent = nullptr) : QWizardPage(parent) {}
    bool isComplete() const override { return m_complete; }
    void setComplete(bool complete)
    {
        if (complete == m_complete) return;
        m_complete = complete;
        emit completeChanged();
    }

private:
    bool m_complete = false;
};

} // namespace app_detail

// The firmware upgrade of the connected instrument: a container from the firmware
// server or from a file (in the UBERGURU mode also made from a raw binary), its
// header shown and its family checked, then erased, written page by page and
// programmed through the shared command set. Device tabs create it with their
// family's values and run it with exec(): Accepted when the upload went through
// (or the operator chose not to program it), Rejected when it was cancelled or
// failed. A failed upload stays on its page with the failure shown until the
// operator closes the wizard; a lost line closes it at any step, as every window
// of a lost instrument goes, the failure told once on the console.
class UploadFirmwareWizard : public QWizard {
    Q_OBJECT
public:
    // maxLength: the image length the instrument expects, or -1 (as the unsigned
    // all-ones value) for the length of the chosen container.
    UploadFirmwareWizard(QWidget *parent, std::shared_ptr<P3Protocol> protocol, QString defaultFileName,
                         unsigned int deviceId, unsigned long long maxLength, QString modelName,
                         int scramblingAllowed, int pageSize);
    ~UploadFirmwareWizard() override;

    void setP12Protocol(std::shared_ptr<P12Protocol> protocol);
    void setP22Protocol(std::shared_ptr<P22Protocol> protocol);

    // Reads the firmware version text of an instrument whose serial number starts
    // with "C" (the text at the start of P12Protocol::getVersions' record; empty
    // when it cannot be read). The tab that sets a P12Protocol sets this too.
    using VersionReader = std::function<QString()>;
    void setP12VersionReader(VersionReader reader);

    // The clock the programming wait counts on, in milliseconds from any start;
    // the steady clock unless set (a test runs the 50 s on a clock of its own).
    using Clock = std::function<qint64()>;
    void setProgrammingClock(Clock clock);

    int pageSize() const { return m_page_size; }
    bool uploadRunning() const { return m_uploading; }

    static const char *const DEV_LOG;  // "DEVICES"

public slots:
    void pageIdChanged(int index);
    void browseBtnClicked();
    void dataProgress(int progress);
    void dataResults(QByteArray data);
    // A failed download: the status line says why; Next stays off.
    void dataError(int errorNum, QString errorStr);
    void reject() override;

protected:
    virtual void onShow(QShowEvent *event);
    void closeEvent(QCloseEvent *event) override;

private:
    enum Outcome { Succeeded, Declined, Failed, Stopped, LineLost };

    void downloadInfoFirmwareFtp();
    bool decodeInfoFile(QByteArray *data);
    void downloadFirmwareFtp();
    void decodeFirmware();
    Outcome uploadFirmware();
    // The upload's end when the instrument's line was lost: told, and the wizard closed.
    void endWithLostLine();
    // The chosen container through the gate of picked files; `why` says why the
    // gate refused it (empty for a container that was read and did not pass).
    bool loadChosen(MFWHeader &header, QByteArray &buffer, QString *why = nullptr) const;
    int imageLength(qint64 fileSize) const;
    void setUploadButtons(bool running);
    bool stopped() const;
    QString readP12Version() const;
    void pump();
    // Sends the programming command and waits for its answer with the page alive;
    // the frame layer's result.
    int programFirmware(bool scrambled, unsigned int checksum);
    // `text` with every form of the firmware folder's password masked.
    QString masked(QString text) const;

    std::unique_ptr<Ui_UploadFirmwareWizard> ui;
    std::shared_ptr<P3Protocol> m_protocol;
    std::shared_ptr<P12Protocol> m_p12;
    std::shared_ptr<P22Protocol> m_p22;
    VersionReader m_p12_version;
    Clock m_clock;
    QString m_default_file_name;
    unsigned int m_device_id;
    int m_max_length;
    QString m_model_name;
    int m_scrambling_allowed;

    int m_page_size;
    int m_download_state = 0;
    int m_new_major = 0, m_new_minor = 0;
    int m_dev_major = 0, m_dev_minor = 0;
    QString m_fw_file_name;
    QString m_fw_folder;
    QString m_chosen_path;
    std::unique_ptr<QTemporaryFile> m_downloaded;
    DownloadManager m_manager;

    bool m_uploading = false;
    bool m_stop_requested = false;
    bool m_programming = false;
    QStringList m_secret_forms; // of the password in the firmware folder's address
};

#endif
