#ifndef ORVANE_WIZARDS_PAD_CALIB_WIZARD_H
#define ORVANE_WIZARDS_PAD_CALIB_WIZARD_H

// The K/U/Th pad calibration: page 0 (PadMeasurePage) measures or loads one
// spectrum per pad and edits the calibration parameters; entering page 1
// (PadCalibVecPage) computes the calibration matrix with assay_calib, checks
// it by assaying the background pad and shows both. A family derives its
// wizard, fills the members in its constructor, connects measureRequest to its
// instrument, feeds live spectra to spectrumData, and on Finish stores the
// results when `calibrated` is set.

#include "wizards/measure_etalon_page.h"

#include <QWizard>
#include <QWizardPage>

#include <memory>

class QGridLayout;
class QHideEvent;
class QLineEdit;
class QTableWidget;
class Ui_PadCalibVecPage;

// The four pads, in table order: "K", "U", "Th", "Bg" (types 0 to 3), 600 s each, all mandatory.
extern const QList<MeasureRec> pad_calib_list;

// Page 0: the pad rows of tst::MeasureEtalonPage and, below them, the
// parameter table (rows "K pad", "U pad", "Th pad", "Bg pad": K, U, Th
// concentration and "Corr"; "Rois." the K, U and Th windows in keV, low edge
// first; "Device bg." the instrument's background rate in the windows).
class PadMeasurePage : public tst::MeasureEtalonPage {
    Q_OBJECT
public:
    explicit PadMeasurePage(const QList<MeasureRec> &records);

    // Fresh editors showing the values (two decimals).
    void setQMatrix(float q[][3]);
    void setCorrections(float *c);
    // Each a low and a high edge.
    void setRois(float *k, float *u, float *th);
    void setDeviceBg(float *bg);

    // The editors' texts as numbers; a text that is not a number gives 0.
    void getQMatrix(float q[][3]);
    void getCorrections(float *c);
    void getRois(float *k, float *u, float *th);
    void getDeviceBg(float *bg);

    // The pads' completeness, and no parameter cell holding text its
    // validator only calls intermediate (empty, "-", "1e").
    bool isComplete() const override;

private:
    QLineEdit *newEditor(double bottom, double top, int decimals, float value);
    void setCell(int row, int column, double bottom, double top, int decimals, float value);
    float cellValue(int row, int column, int index = 0) const;

    QTableWidget *paramTable;
};

// Page 1: the calibration matrix and the testing concentration matrix.
class PadCalibVecPage : public QWizardPage {
public:
    PadCalibVecPage();
    ~PadCalibVecPage() override;

    // Row i of the calibration matrix from vector i.
    void setCalibVectors(float *row0, float *row1, float *row2);
    void setConcMatrix(float m[][3]);

private:
    Ui_PadCalibVecPage *ui;
};

class PadCalibWizard : public QWizard {
    Q_OBJECT
public:
    explicit PadCalibWizard(QWidget *parent = nullptr);
    ~PadCalibWizard() override;

signals:
    // Live spectra for the pad being measured (the owner connects its
    // instrument's spectrum signal here).
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    // From the measurement page: true asks the deriving wizard to start the
    // instrument's live spectra, false to stop them.
    void measureRequest(bool start);

protected slots:
    // Draw the spectrum: the growing pad spectrum, a selected row's, a loaded one.
    virtual void showSpectrum(std::shared_ptr<Spectrum> spectrum) = 0;
    // The "Stabilization" button: run the instrument's stabilisation.
    virtual void stabilization() = 0;
    // The "Save Parameters" button: store the first page's parameters (read
    // through PadMeasurePage's getters) in the instrument; true when stored.
    virtual bool saveCalibParams() = 0;

private slots:
    void currentIdChanged(int id);

protected:
    // Stores the window size ("PadCalibration/size").
    void hideEvent(QHideEvent *event) override;
    // Page 0, first visit: the parameter table from the members.
    void initializePage(int id) override;

    PadMeasurePage *measurePage() const;
    PadCalibVecPage *vecPage() const;

    // Filled by the deriving wizard before the wizard is shown.
    float qMatrix[4][3] = {};      // rows K, U, Th, Bg pad; columns K, U, Th
    float corrections[4] = {};     // per pad, same order
    float rois[3][2] = {};         // keV: K, U, Th windows, low and high edge
    float deviceBg[3] = {};        // the instrument's rates in the K, U, Th windows
    float calibVectors[3][3] = {}; // result: row e weighs the K, U, Th window rates, x 100000
    float doseCoeffs[3] = {};      // passed to assay_calc; no dose is used
    bool calibrated = false;       // the last calculation succeeded

private:
    bool calculate();

    bool paramsShown = false;
};

#endif
