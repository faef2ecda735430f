#ifndef ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_VN8MK2_VN8MK2_DEVICE_UI_H

#include "instruments/common/tabs/handheld_commands.h"
#include "instruments/common/tabs/handheld_tab_frame.h"
#include "protocols/p22_protocol.h"

#include <QString>

#include <memory>

class QPushButton;
class VN8MK2Data;
class VN8MK2LiveScreen;
class VN8MK2MethodCalibrationWidget;

// The device tab of device type 23, the VN-8 Mk2 family (VN-5, VN-6, VN-8, HZ-5 and
// HZ-6 Mk2). Beside the commands and the device summary it shows the live spectra
// (five layers), the "Stored data" page and the "Live screen" page; its commands
// open the parameter page, the user nuclide library dialog (instruments with the
// identification option), the firmware wizard and the peak search, and delete the
// record database. It holds the assay-method dialog too, but no control of the tab
// opens it (methodCalibrations() does).
class VN8MK2DeviceUI : public tabs::HandheldTabFrame {
    Q_OBJECT
public:
    VN8MK2DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P22Protocol> p22);
    ~VN8MK2DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    // "VN-8 Mk2" ... from the model code; empty until one is recognised.
    QString devClass() const override;

    const std::shared_ptr<P22Protocol> &p22Protocol() const { return p22; }
    VN8MK2Data *storedData() const { return m_data; }
    VN8MK2LiveScreen *liveScreen() const { return m_live_screen; }
    VN8MK2MethodCalibrationWidget *methodDialog() const { return m_methods.dialog(); }
    // The "Method calibration" button, made but not placed among the commands.
    QPushButton *methodButton() const { return m_method_button; }

    // The model name of a model code: "VN-5 Mk2" ... "HZ-6 Mk2"; empty for another.
    static QString modelName(uint32_t code);

public slots:
    void parameters();
    // The method list, when the instrument's names table reads.
    void methodCalibrations();
    // Page `page` of the method dialog, in a fresh dialog.
    void method_calib_page(int page);

private slots:
    void accumulatedSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void assaySpectrumData(std::shared_ptr<Spectrum> spectrum);
    void identSpectrumData(std::shared_ptr<Spectrum> spectrum);
    void startMeasure();
    void stopMeasure();
    void refreshSummary() override;
    void uploadFirmware();
    void searchPeaks();
    void userNuclib();
    void deleteDatabase();
    void devName();

private:
    // The parameter record; zeroed (every option clear) when it cannot be read.
    P22_params readParams(bool *ok = nullptr) const;
    // Draws a measured spectrum and its progress; true when it is the last sample.
    bool showMeasured(const Spectrum &spectrum);

    std::shared_ptr<P22Protocol> p22;
    QString m_model;
    VN8MK2Data *m_data = nullptr;
    VN8MK2LiveScreen *m_live_screen = nullptr;
    tabs::MethodDialogHost<VN8MK2MethodCalibrationWidget> m_methods;
    QPushButton *m_method_button = nullptr;
};

#endif
