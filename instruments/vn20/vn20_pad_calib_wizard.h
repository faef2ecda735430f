#ifndef ORVANE_INSTRUMENTS_VN20_VN20_PAD_CALIB_WIZARD_H
#define ORVANE_INSTRUMENTS_VN20_VN20_PAD_CALIB_WIZARD_H

#include "device/p10_protocol.h"
#include "wizards/pad_calib_wizard.h"

#include <QPointer>

#include <memory>

class specGraphWidget;

// The VN-20's pad calibration: the four pads measured on the instrument's LIN
// spectra (its own stabilisation suppressed while a pad is measured), the pad
// spectra shown with their peaks in the tab's graph, and the assay matrix with
// the windows, pad concentrations, corrections and device background written to
// "etc/params". A Finish whose write fails keeps the wizard open; a step taken
// once the instrument is gone closes it.
class VN20PadCalibWizard : public PadCalibWizard {
    Q_OBJECT
public:
    VN20PadCalibWizard(std::shared_ptr<P10Protocol> p10, specGraphWidget *graph, QWidget *parent = nullptr);
    ~VN20PadCalibWizard() override;

    void accept() override;
    // Closed by the panel as the line went (while a pad is measured, say): the
    // calibration stopped there, told as a step taken once it is gone is.
    void reject() override;
    float peakFwhm() const { return m_fwhm; }

public slots:
    void measureRequest(bool start);

protected slots:
    void showSpectrum(std::shared_ptr<Spectrum> spectrum) override;
    void stabilization() override;
    bool saveCalibParams() override;

private:
    // Before each step that reaches the instrument: once it is gone the wizard
    // says so in one line and closes.
    bool goesOn();

    // The one line saying the calibration stopped, once.
    bool toldStop();

    std::shared_ptr<P10Protocol> p10;
    QPointer<specGraphWidget> m_graph;
    float m_fwhm = 8.0f;
    bool m_stopTold = false;
};

#endif
