/*
 * Supplies the probe's side of a stabilisation: the starting values, the start and stop of the
 * measurement, and the correction of high voltage and gain. The members m_params, m_hv and m_gain
 * hold what was last read or accepted, and calibrateDevice() works from them, so
 * getDeviceSpectrumParams() has to succeed first.
 */
#include "instruments/vn14/vn14_stab_dialog.h"

#include "spectrum/spec_graph.h"

#include <cmath>
#include <cstring>

using calibration::InstrumentStabDialog;

namespace {

const int kChannels = 1024;
const float kCsPosition = 220.0f;
const int kMeasureSeconds = 300;

} // namespace

VN14StabDialog::VN14StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P16Protocol> protocol,
                               int types, bool)
    : InstrumentStabDialog(parent, graph, QStringLiteral("VN-13"), types), p16(std::move(protocol))
{
    std::memset(&m_params, 0, sizeof m_params);
    // Read when measuring starts; until then there is nothing to refuse.
    setParamsRead(p16 != nullptr);
}

void VN14StabDialog::getDeviceSpectrumParams(int &channels, float &csPosition, float &fwhm, int &searchFlags)
{
    P16_params read;
    std::memset(&read, 0, sizeof read);
    float hv = 0, gain = 0;
    const bool ok = p16 && p16->getParams(read) && p16->getHv(&hv) && p16->getGain(&gain);
    if (ok) {
        // Taken over only when all three reads succeeded, so the members never mix two readings.
        m_params = read;
        m_hv = hv;
        m_gain = gain;
    }
    csPosition = kCsPosition;
    fwhm = m_params.fwhm_cs137;
    searchFlags = 0;
    // No channels: the base ends the stabilisation as an instrument error.
    channels = kChannels;
    if (!ok) {
        channels = 0;
        deviceError("DEVICE PARAMS ERROR");
    } else if (!(m_params.hv_exp > 0)) {
        // Written as a negation so that a NaN exponent is refused too.
        channels = 0;
        deviceError("ENERGY CALIB ERROR");
    }
}

int VN14StabDialog::calibrateDevice(float &x1, float &x2, float &, float &, float &x5)
{
    if (!canMeasure()) return 3;
    // Worked out on copies: after a refusal the members still hold the earlier values.
    float hv = m_hv, gain = m_gain;
    int changed = 0;
    if (!P16Protocol::energyCalib(x1, x2, m_params.hv_exp, &hv, &gain, &changed))
        return deviceError("ENERGY CALIB ERROR");
    if (!(hv >= kMinHv && hv <= kMaxHv)) return deviceError("ENERGY CALIB ERROR");
    if (!p16->setHv(hv) || !p16->setGain(gain)) return deviceError("DEVICE PARAMS ERROR");
    m_hv = hv;
    m_gain = gain;
    // With changed at 1 the new values are sent but not yet stored in the parameters; only the
    // pass that returns 2 stores them.
    if (changed == 1) return 1;

    m_params.fwhm_cs137 = x5;
    m_params.hv = m_hv;
    m_params.gain = m_gain;
    if (!p16->setParams(m_params)) return deviceError("DEVICE PARAMS ERROR");
    return 2;
}

void VN14StabDialog::startMeasure()
{
    if (!canMeasure()) return;
    p16->measStart(kMeasureSeconds);
    measureStarted();
    connect(p16.get(), &P16Protocol::spectrumData, this,
            qOverload<std::shared_ptr<Spectrum>>(&StabDialog::spectrumData));
    specGraph.clearData(specGraphWidget::SPECTRA | specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
}

void VN14StabDialog::stopMeasure()
{
    if (measureStopped()) p16->measStop();
    // startMeasure() connects anew each time; without this a second measurement would deliver each
    // spectrum twice.
    if (p16) disconnect(p16.get(), nullptr, this, nullptr);
}
