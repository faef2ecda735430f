#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_DEVICE_UI_H

#include "instruments/common/tabs/handheld_commands.h"
#include "instruments/common/tabs/handheld_tab_frame.h"
#include "protocols/p12_protocol.h"

#include <QString>

#include <memory>

class HZ8Data;
class HZ8LiveScreen;
class MethodCalibrationWidget;
class QPushButton;

// The device tab of device type 12: the HZ-8 and its brandings BW-73 and BW-74.
// Beside the commands and the device summary it shows the live spectra (five
// layers), the "Stored data" page and the "Live screen" page; its commands open
// the parameter page, the method calibration and user nuclide library dialogs,
// the firmware wizard and the peak search, switch the background stabilisation,
// start and stop measurements and delete the record database.
class HZ8DeviceUI : public tabs::HandheldTabFrame {
    Q_OBJECT
public:
    HZ8DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12);
    ~HZ8DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    // "HZ-8", "BW-73" or "BW-74" (see updateDeviceName).
    QString devClass() const override;

    const std::shared_ptr<P12Protocol> &p12Protocol() const { return p12; }
    HZ8Data *storedData() const { return m_data; }
    HZ8LiveScreen *liveScreen() const { return m_live_screen; }
    MethodCalibrationWidget *methodDialog() const { return m_methods.dialog(); }

    // The model name of a parameter record: "HZ-8" for branding word 0, else
    // "BW-73" for detector byte 0 and "BW-74" for any other.
    static QString modelName(const P12_params &p);
    // The model as the summary shows it: the name with its detector and
    // identification suffixes (HZ-8SNI, BW-74N ...).
    static QString modelWithSuffixes(const QString &name, const P12_params &p);
    // The firmware version text of the versions record; empty when it cannot be read.
    static QString firmwareVersion(const P12Protocol &p12);

public slots:
    void parameters();

private slots:
    void assaySpectrumData(std::shared_ptr<Spectrum> spectrum);
    void identSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void statusData(std::shared_ptr<P12_status> status);
    void startMeasure();
    void stopMeasure();
    void refreshSummary() override;
    void uploadFirmware();
    void purgeRecords();
    void deleteDatabase();
    void preferences();
    void methodCalibrations();
    void method_calib_page(int page);
    void userNuclib();
    void searchPeaks();
    void deleteCloudRecords();
    void bgStabOn();
    void bgStabOff();
    void updateBgStatus(int state);
    void updateDeviceName();

private:
    // The parameter record, or a zeroed one (every flag clear) when it cannot be read.
    P12_params readParams(bool *ok = nullptr) const;
    // The question, then the deletion; the restart note only after the instrument
    // accepted it.
    void deleteRecords(const QString &title, const QString &question, int purge);

    std::shared_ptr<P12Protocol> p12;
    tabs::MethodDialogHost<MethodCalibrationWidget> m_methods;
    QString m_model;
    QPushButton *m_bg_on = nullptr;
    QPushButton *m_bg_off = nullptr;
    HZ8Data *m_data = nullptr;
    HZ8LiveScreen *m_live_screen = nullptr;
};

#endif
