#ifndef ORVANE_INSTRUMENTS_VN16_VN16_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_VN16_VN16_DEVICE_UI_H

#include "instruments/common/live/count_series.h"
#include "instruments/common/tabs/handheld_tab_frame.h"
#include "protocols/p15_records.h"
#include "spectrum/spec_graph.h"

#include <QString>

#include <memory>

class P15Protocol;
class QPushButton;
class QWidget;
class SpecPan;
class Spectrum;
namespace tabs {
class UserNuclibDialog;
}
class VN16MethodDialog;

namespace instruments_detail {
class VN16Link;
}

// The device tab of the VN-16 (type 15) and, with VN17DeviceUI, of the VN-17
// (type 21): the command column, the five live layers, the summary with its
// live status, the results list, the "Stored data" page and the commands that
// run surveys, assays, identifications (VN-16) and one-second storing (VN-17)
// and open the method dialog, the efficiency table upload, the Cs-137
// stabilisation and the firmware wizard. One implementation serves both; the
// model classes give it their protocol through a VN16Link.
class VN16TabBase : public tabs::HandheldTabFrame {
    Q_OBJECT
public:
    enum Model { VN16, VN17 };
    // The command buttons the tab changes; Ident on the VN-16 only, Energy on the VN-17.
    enum Button {
        StartSurvey,
        StopSurvey,
        StartAssay,
        StopAssay,
        StartIdent,
        StopIdent,
        StartEnergy,
        StopEnergy,
        BgStabOn,
        BgStabOff,
        ButtonCount
    };

    ~VN16TabBase() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override;

    Model model() const { return m_model; }
    QWidget *storedData() const { return m_data; }
    VN16MethodDialog *methodDialog() const { return m_method_dialog; }
    QPushButton *button(Button b) const { return m_buttons[b]; }
    // The peaks drawn over 1024-channel identification spectra.
    int peakCount() const { return m_peak_count; }
    const XP_peak *peaks() const { return m_peaks; }
    // The two count series, newest first.
    const live::CountSeries<int> &series(int i) const { return m_series[i == 0 ? 0 : 1]; }

    // The summary's "Model" text: the name with the detector's letters (SN, S) and
    // an I for the identification module.
    static QString modelText(const QString &name, const P15_params &p);

public slots:
    void parameters();
    void updateBgStab(int state);

protected:
    VN16TabBase(Model model, std::shared_ptr<P3Protocol> p3, std::unique_ptr<instruments_detail::VN16Link> link);

    // The model's own pieces.
    virtual QWidget *newDataPage() = 0;
    virtual VN16MethodDialog *newMethodDialog() = 0;
    // The data page following the tab's page; the tab holds the connection.
    virtual QMetaObject::Connection connectDataPage(QWidget *page) = 0;
    virtual QDialog *newStabDialog() = 0;
    virtual tabs::UserNuclibDialog *newNuclibDialog() = 0;
    // Runs the model's parameter page; `ip` as the page hands it back.
    virtual bool showParams(QString *ip) = 0;

    const instruments_detail::VN16Link &link() const { return *m_link; }

protected slots:
    void refreshSummary() override;

private slots:
    void spectrumData(std::shared_ptr<Spectrum> s);
    void accumulatedSpectrumData(std::shared_ptr<Spectrum> s);
    void assaySpectrumData(std::shared_ptr<Spectrum> s);
    void identSpectrumData(std::shared_ptr<Spectrum> s);
    void surveyStart();
    void surveyStop();
    void assayStart();
    void assayStop();
    void identStart();
    void identStop();
    void energyStart();
    void energyStop();
    void bgStabOn();
    void bgStabOff();
    void uploadFirmware();
    void methodCalibrations();
    void method_calib_page(int page);
    void userNuclib();
    void searchPeaks();
    void effi_table();
    void csStab();
    void deleteDB();

private:
    void totalData(const P15_total_data &t);
    void statusData(const P15_status_data &s);
    void assayResultsData(const P15_assay_results &r);
    void identifyResultsData(const P15_identify_results &r);

    void buildCommands();
    // Shows a spectrum of 1024 channels in `slot1024`, of 256 in the next slot.
    void show(const Spectrum &s, int slot1024);
    void progress(const Spectrum &s);
    void enable(std::initializer_list<Button> buttons, bool on);
    void resetResults(const QStringList &headers);
    void clearPeaks();
    void setRow(const QString &label, const QString &value);
    void openMethodDialog(int page, bool checkNames);
    void releaseMethodDialog();

    const Model m_model;
    std::unique_ptr<instruments_detail::VN16Link> m_link;
    QWidget *m_data = nullptr;
    VN16MethodDialog *m_method_dialog = nullptr;
    QPushButton *m_buttons[ButtonCount] = {};
    live::CountSeries<int> m_series[2];
    XP_peak m_peaks[50];
    int m_peak_count = 0;
};

// VN-16: P15Protocol.
class VN16DeviceUI : public VN16TabBase {
    Q_OBJECT
public:
    VN16DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P15Protocol> p15);
    ~VN16DeviceUI() override;

    const std::shared_ptr<P15Protocol> &p15Protocol() const { return p15; }

protected:
    QWidget *newDataPage() override;
    VN16MethodDialog *newMethodDialog() override;
    QMetaObject::Connection connectDataPage(QWidget *page) override;
    QDialog *newStabDialog() override;
    tabs::UserNuclibDialog *newNuclibDialog() override;
    bool showParams(QString *ip) override;

private:
    std::shared_ptr<P15Protocol> p15;
};

#endif
