/*
 * Stabilises a board by correcting a local copy of its parameter record. The constructor reads the
 * record into m_params, getDeviceSpectrumParams() hands out the starting values from it, and each
 * calibrateDevice() call updates it and sends the new settings. That call gives 1 while a further
 * correction is needed, 2 once the record is written and 3 on failure.
 */
#include "instruments/common/calibration/p2_stab_dialog.h"

#include "spectrum/spec_graph.h"

#include <cmath>
#include <cstring>

namespace calibration {

namespace {

// Checked before narrowing: 70000 would otherwise wrap to 4464 and go out as a plausible setting.
bool fits16(int v) { return v >= 0 && v <= 0xffff; }

// trunc(100 x percent), the product in single precision as the board's firmware takes it.
uint16_t hundredths(float percent)
{
    const float v = std::trunc(100.0f * percent);
    // 7.256 gives 725; zero, negative, NaN and anything too large for 16 bits give 0.
    return v > 0 && v <= 65535.0f ? uint16_t(v) : 0;
}

} // namespace

P2StabDialog::P2StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P2Protocol> protocol,
                           QString deviceClass, int types, bool scan)
    : InstrumentStabDialog(parent, graph, std::move(deviceClass), types), p2(std::move(protocol)), m_scan(scan)
{
    std::memset(&m_params, 0, sizeof m_params);
    const bool read = p2 && p2->getParams(m_params);
    // Without channels the board's record is no use to a correction.
    setParamsRead(read && m_params.actual.nch != 0);
}

void P2StabDialog::getDeviceSpectrumParams(int &channels, float &csPosition, float &fwhm, int &searchFlags)
{
    const P2_param_block &a = m_params.actual;
    channels = paramsRead() ? a.nch : 0;
    csPosition = float(a.ppCs137) / 100.0f;
    fwhm = float(a.fwhmCs137) / 100.0f;
    searchFlags = (a.Flags & 0x02) ? XP_FLAG_FWHM_CHECK : 0;
}

int P2StabDialog::calibrateDevice(float &x1, float &x2, float &x3, float &x4, float &x5)
{
    if (!canMeasure()) return 3;
    P2_param_block &a = m_params.actual;
    // Worked on as ints, so a result out of range is caught while m_params still holds the
    // previous settings.
    int hv = a.PotHV, offset = a.OffsetADC0, gain = a.GainADC0, changed = 0;
    if (!P2Protocol::energyCalib(x1, x3, x2, x4, a.nch, a.calOffsetADC0, a.calGainADC0, hv, offset, gain, changed) ||
        !fits16(hv) || !fits16(offset) || !fits16(gain))
        return deviceError("ENERGY CALIB ERROR");
    a.PotHV = uint16_t(hv);
    a.OffsetADC0 = uint16_t(offset);
    a.GainADC0 = uint16_t(gain);

    const int type = stabType();
    // Unchanged settings are not enough: peaks that fail the fit test force another round. The two
    // types named here and a zero x3 skip that test.
    if (type != CS137_GAIN && type != NATURAL_BG && changed == 0 && x3 != 0 && !pposFitTest(x1, x2, x3, x4))
        changed = 1;
    // Every iteration sends all three, changed or not.
    if (!p2->setHighVoltage(a.PotHV) || !p2->setOffsetADC0(a.OffsetADC0) || !p2->setGainADC0(a.GainADC0))
        return deviceError("DEVICE PARAMS ERROR");
    if (changed == 1) return 1;

    if (storesDefaults(type)) {
        P2_param_block &d = m_params.defaults;
        d.PotHV = a.PotHV;
        d.OffsetADC0 = a.OffsetADC0;
        d.GainADC0 = a.GainADC0;
        d.fwhmCs137 = a.fwhmCs137 = hundredths(x5);
    }
    if (!p2->setParams(m_params)) return deviceError("DEVICE PARAMS ERROR");
    return 2;
}

void P2StabDialog::startMeasure()
{
    if (!canMeasure()) return;
    connect(p2.get(), &P2Protocol::spectrumData, this, qOverload<std::shared_ptr<Spectrum>>(&StabDialog::spectrumData));
    if (m_scan) p2->scan(0);
    p2->startMeas(0);
    measureStarted();
    specGraph.clearData(
        specGraphWidget::DataType(specGraphWidget::SPECTRA | specGraphWidget::PEAKS | specGraphWidget::OVERLAYS));
}

void P2StabDialog::stopMeasure()
{
    if (p2) disconnect(p2.get(), nullptr, this, nullptr);
    // p2 needs no check here, since a measurement starts only after a record was read through it.
    if (measureStopped()) p2->stopMeas();
}

} // namespace calibration
