#ifndef ORVANE_INSTRUMENTS_VN20_VN20_DEVICE_UI_H
#define ORVANE_INSTRUMENTS_VN20_VN20_DEVICE_UI_H

#include "device/p10_protocol.h"
#include "deviceui/p3base_device_ui.h"
#include "instruments/common/live/accumulator.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class SpecPan;
class SwitchingButton;
class VN20Data;
class VN20MeasureResults;
class specGraphWidget;

// The device tab of the VN-20 assay spectrometer (device type 9). Every second
// the instrument sends a 512-channel linearised ("LIN"), a 1024-channel raw
// ("RAW") and its 512-channel stabilisation spectrum; the tab shows them in
// seven layers, runs timed assays (the LIN and RAW sums, the total-count
// distribution and series, K/U/Th or Cs-137 results on the "Assay" page, the
// sums saved as "lin512_" and "raw1024_" spectra with a "meas.log" line),
// surveys of the total count, and opens the parameter page, preferences,
// simulation from a spectrum file, firmware wizard, peak search, histogram,
// stabilisation, linearisation and pad calibration. Its "Data" page is the
// instrument's stabilisation log.
class VN20DeviceUI : public P3BaseDeviceUI {
    Q_OBJECT
public:
    // Graph slots of the layers.
    enum Layer {
        LinAccumulated = 0,
        LinSingle = 1,
        RawAccumulated = 2,
        RawSingle = 3,
        Distribution = 4,
        TotalCount = 5,
        Stabilization = 6,
        Layers = 7
    };

    VN20DeviceUI(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P10Protocol> p10);
    ~VN20DeviceUI() override;

    void createUI(DevicePanel &panel) override;
    QString devClass() const override { return QStringLiteral("VN-20"); }

    const std::shared_ptr<P10Protocol> &p10Protocol() const { return p10; }
    SpecPan *spectrumPanel() const { return m_panel; }
    specGraphWidget *graph() const { return m_graph; }
    VN20MeasureResults *assayPanel() const { return m_results; }
    VN20Data *dataPage() const { return m_data; }
    const live::LiveAccumulator &linAccumulator() const { return m_lin; }
    const live::LiveAccumulator &rawAccumulator() const { return m_raw; }
    bool assayRunning() const { return m_assay; }
    bool surveyRunning() const { return m_survey; }
    int fileIndex() const { return m_file_index; }
    bool cs137Mode() const { return m_cs137; }
    // The open non-modal calibration window, if any.
    QWidget *tool() const { return m_tool; }

    // Reads a `.spc` text file of the simulation (see the .cpp); never null.
    // *lines (may be null) receives the problem shown, empty when there was none.
    static std::shared_ptr<Spectrum> readSimulationFile(QIODevice &file, QString *problem = nullptr);

public slots:
    void parameters();
    void measure();
    void startMeasure();
    void stopMeasure();
    void survey();
    void startSurvey();
    void stopSurvey();
    void searchPeaks();
    void uploadFirmware();
    void spectrumHistogram();
    void stabilization();
    void linearization();
    void testLinearization();
    void padCalibration();
    void preferences();
    void simulation();
    void enableAllActions() override;
    void disableAllActions() override;

protected slots:
    void refreshSummary() override;

private slots:
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    void statusChanged(const P10_status &status);
    void graphLayerChanged(int layer);
    void refreshSpectrumSummary(std::shared_ptr<Spectrum> spectrum);
    void refreshAssay();
    void writeSettings2();
    void readSettings2();
    std::shared_ptr<Spectrum> simulationSpect(QString fileName);

private:
    void setActionsEnabled(bool enabled);
    // Shows a non-modal calibration window; the actions come back when it is gone.
    void openTool(QWidget *tool);
    // The assay record of the instrument again, after something may have changed it.
    void reloadAssayParams();
    void assaySpectrum(const Spectrum &s);
    void surveySpectrum(const Spectrum &s);
    void showMeasurePeaks(int slot) const;
    void draw(int live, int clock, const QVector<int> &data, int slot);
    // The file index the operator confirms; false when cancelled.
    bool askFileIndex(const QString &dir);
    void saveAssay(const QString &dir);
    static QString indexText(int index);

    std::shared_ptr<P10Protocol> p10;
    live::LiveAccumulator m_lin; // with the distribution and the series
    live::LiveAccumulator m_raw;
    bool m_assay = false;
    bool m_survey = false;
    bool m_simulated = false;    // the running assay began with a file's spectrum
    bool m_slot0_is_sum = false; // slot 0 shows the LIN sum (not a loaded file)
    // The instrument's seconds the running assay spans, by the LIN spectra's
    // sequence numbers (a line too slow for every second skips some; the sums
    // count those they took), and the last one's number.
    unsigned long long m_assay_seconds = 0;
    unsigned long long m_last_sequence = 0;
    SwitchingButton *m_assay_button = nullptr;
    SwitchingButton *m_survey_button = nullptr;
    VN20MeasureResults *m_results = nullptr;
    VN20Data *m_data = nullptr;
    SpecPan *m_panel = nullptr;
    specGraphWidget *m_graph = nullptr;
    QLabel *m_stab_label = nullptr;
    QPointer<QWidget> m_tool;
    int m_file_index = 0;
    bool m_cs137 = false;
    QMetaObject::Connection m_summary_source;
};

#endif
