#ifndef ORVANE_WIZARDS_MEASURE_ETALON_PAGE_H
#define ORVANE_WIZARDS_MEASURE_ETALON_PAGE_H

// A generic wizard page for a list of reference measurements (the pad
// calibration's PadMeasurePage derives from it). One row per MeasureRec; each
// row is measured as the sum of the live spectra of its spin-box time (one
// spectrum counts as one second), saved and loaded as .spc text. The page
// knows nothing of the instrument: it asks its owner to start and stop the
// live spectra with measureRequest(bool), takes them in spectrumData and hands
// every spectrum to draw to its owner with showSpectrum.

#include "device/spectrum.h"
#include "wizards/measure_rec.h"

#include <QList>
#include <QVector>
#include <QWizardPage>

#include <memory>

class QHideEvent;
class Ui_MeasureEtalonPage;

namespace tst {

class MeasureEtalonPage : public QWizardPage {
    Q_OBJECT
public:
    enum ColumnId {
        MeasureType = 0, // "Measure type"
        Mandatory = 1,   // "Mandatory"
        MeasureTime = 2, // "Measure time [s]" (spin box 0 to 36000)
        Measure = 3,     // "Measure"
        Save = 4,        // "Save"
        Load = 5,        // "Load"
    };

    // testMode: the spin boxes start at testDuration, and any one spectrum
    // completes the page.
    MeasureEtalonPage(const QList<MeasureRec> &records, bool testMode);
    ~MeasureEtalonPage() override;

    // The spectrum of row n (shared, not copied); empty for a row without one
    // and for n at or beyond the number of rows.
    std::shared_ptr<Spectrum> spectrum(unsigned long long n) const;
    // The number of rows.
    unsigned long long spectraSize() const { return static_cast<unsigned long long>(spectra.size()); }
    // False while measuring; in test mode true when any row has a spectrum,
    // else when every mandatory row has one.
    bool isComplete() const override;
    // Enables or disables the spin boxes and buttons of every row.
    void enableAllTableWidgets(bool enable);
    // Shows or hides a column; values outside 0 to 5 are ignored.
    void setColumn(ColumnId column, bool visible);

signals:
    // true: the owner should start delivering live spectra; false: stop.
    void measureRequest(bool start);
    // Draw this spectrum (the page's own object while it accumulates).
    void showSpectrum(std::shared_ptr<Spectrum> spectrum);

public slots:
    void measureEtalon();
    void measureDone();
    void saveSpectrum();
    void loadSpectrum();
    void rowSelected(int row);
    void spectrumData(std::shared_ptr<Spectrum> spectrum);

protected:
    // Hiding the page (also with its wizard) ends a measurement as a cancel does.
    void hideEvent(QHideEvent *event) override;

private:
    int rowOfSender(int column) const;
    int measureTime(int row) const;
    void finishMeasure(bool drop);

    Ui_MeasureEtalonPage *ui;
    QList<MeasureRec> records;
    QVector<std::shared_ptr<Spectrum>> spectra;
    unsigned long long received = 0;
    int current = -1;
    bool testMode;
};

} // namespace tst

#endif
