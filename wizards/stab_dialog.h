#ifndef ORVANE_WIZARDS_STAB_DIALOG_H
#define ORVANE_WIZARDS_STAB_DIALOG_H

// The energy stabilisation dialog. The operator picks a reference (a check
// source or the natural background); the dialog then runs iterations: it
// accumulates live spectra, searches their peaks, lets the check of the chosen
// type find the reference lines and hands their nominal and found channels to
// the subclass, which corrects the instrument. A family derives its dialog and
// implements the four pure virtual operations.
//
// Result codes: accepted (calibrated), 3 (failed), rejected (cancelled).
//
// Settings (group "<deviceClass> preferences/Stabilization", read only):
// "Durations [s]/<type>" and "Search area criteria/<type> min1|min2".

#include "analysis/XP_subr.h"
#include "device/p9_protocol.h"
#include "device/spectrum.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <memory>

class QHideEvent;
class Ui_StabDialog;
class specGraphWidget;

// What a stabilisation type reads of the settings: its duration key (under
// "Durations [s]/") and its two search-area keys (under "Search area
// criteria/"; null for the natural background), with their defaults.
struct StabTypeSettings {
    int type;
    const char *duration;
    int durationDefault;
    const char *area1;
    float area1Default;
    const char *area2;
    float area2Default;
};

// The five types, in the order of their bits (the preferences dialogs list
// their rows in this order).
const QVector<StabTypeSettings> &stabTypeSettings();

class StabDialog : public QDialog {
    Q_OBJECT
public:
    // Stabilisation types (stabType(), and the bits of offeredTypes).
    enum {
        CS137_GAIN = 1,        // "Cs-137 gain": 662 keV
        CS137_GAIN_OFFSET = 2, // "Cs-137 gain + Cs-137 offset": 662 and 32.4 keV
        CS137_AM241 = 4,       // "Cs-137 gain + Am-241 offset": 662 and 59.7 keV
        CO60_GAIN = 8,         // "Co-60 gain": 1332 keV, confirmed by 1173 keV
        NATURAL_BG = 16,       // "Natural background"
        ALL_TYPES = 31,
    };

    // offeredTypes: the types the model offers (others are disabled); the
    // lowest offered one starts checked. deviceClass: the model name that
    // prefixes the settings group.
    StabDialog(QWidget *parent, specGraphWidget &graph, QString deviceClass, int offeredTypes);
    ~StabDialog() override;

    // The checked type, 0 when none.
    int stabType() const;
    // Whether the reference lines sit within 0.5 % of their nominal channels
    // (the second pair only when expected2 is not 0); logs the ratios on
    // "MAIN". A found channel of 0 fails.
    bool pposFitTest(float expected1, float found1, float expected2, float found2);

public slots:
    void spectrumData(std::shared_ptr<P9_mca_spect> spectrum);
    void spectrumData(std::shared_ptr<Spectrum> spectrum);
    // The Next buttons.
    void nextPage();

protected:
    // Once, when the measurement page opens and before the first
    // startMeasure(): the channel count of every live spectrum (1 to 1024),
    // the peak search's smoothing parameter, the instrument's FWHM at 662 keV
    // (percent) and peak-search flags added to the dialog's own. May prepare
    // the instrument.
    virtual void getDeviceSpectrumParams(int &channels, float &smoothing, float &fwhm, int &flags) = 0;
    // After a successful reference check, with the measurement stopped:
    // expected1/found1 the nominal and measured channel of the gain line,
    // expected2/found2 those of the offset line (0 for the gain-only types),
    // fwhm that of the found 662 keV peak (types 1, 2, 4) or the instrument's
    // (8, 16). Applies the correction and returns 1 (applied, not yet within
    // tolerance: another iteration), 2 (calibrated and stored: success) or 3
    // (the instrument failed); anything else continues the iteration.
    virtual int calibrateDevice(float &expected1, float &found1, float &expected2, float &found2, float &fwhm) = 0;
    // Starts the live spectra and connects them to a spectrumData slot (after
    // getDeviceSpectrumParams and after every calibrateDevice).
    virtual void startMeasure() = 0;
    // Stops the live spectra and disconnects them: before every
    // calibrateDevice, at the end, and on every hide, also when nothing runs.
    virtual void stopMeasure() = 0;

    // Calls stopMeasure(), then the base's handler.
    void hideEvent(QHideEvent *event) override;

    // Starts the next iteration: counter, progress and accumulation back to 0.
    void startIteration();
    // Runs the check of the chosen type over the peaks; on success logs the
    // lines, stops the measurement, calls calibrateDevice and starts the
    // measurement again. Returns calibrateDevice's result, or 0.
    int analyzeSpectrum(QVector<XP_peak> &peaks, int count);

    Ui_StabDialog *ui;
    specGraphWidget &specGraph;
    QVector<int> accumulated; // the current iteration's sum; the instrument's channel count
    QVector<XP_peak> peaks;   // 25 records, the peak search's output
    int iteration = -1;       // 0 for the first; -1 before the measurement page
    int maxDuration = 60;     // live spectra per iteration at most; 0: no limit
    float smoothing = 0;
    float fwhm = 0;
    int searchFlags = 0;
    float minArea1 = 0;
    float minArea2 = 0;
    QString deviceClass;

private:
    void openMeasurement();
    template <class T>
    void accumulate(const T *counts, int n, unsigned long long liveTime, unsigned long long clockTime);
    void finish(int result);
    // The result box, then the dialog's end.
    void tellEnd(int result);

    int received = 0;   // spectra of the current iteration
    bool ended = false; // an outcome was reached; later spectra are dropped
};

#endif
