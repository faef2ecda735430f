#include "instruments/bw21/bw21_stab_dialog.h"

#include "app/console.h"
#include "spectrum/spec_graph.h"

#include <cmath>
#include <cstring>

using calibration::InstrumentStabDialog;

namespace {

const int kChannels = 256;

} // namespace

BW21StabDialog::BW21StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P1Protocol> protocol, int types)
    : InstrumentStabDialog(parent, graph, QStringLiteral("BW-21"), types), p1(std::move(protocol))
{
    std::memset(&m_params, 0, sizeof m_params);
    setParamsRead(p1 && p1->getParams(m_params));
}

void BW21StabDialog::getDeviceSpectrumParams(int &channels, float &csPosition, float &fwhm, int &searchFlags)
{
    channels = paramsRead() ? kChannels : 0;
    csPosition = float(m_params.ppCs) / 10.0f;
    fwhm = float(m_params.fwhmCs) / 10.0f;
    searchFlags = XP_FLAG_FWHM_CHECK;
}

int BW21StabDialog::calibrateDevice(float &x1, float &x2, float &x3, float &x4, float &x5)
{
    if (!canMeasure()) return 3;
    int hv = m_params.potHV;
    if (int(x1) != 55) {
        Console::log("MAIN", QStringLiteral("Error: selected peak position is not ~55ch!"));
        return 3;
    }
    // The instrument is steered to its own Cs-137 position, not the nominal one.
    const float position = float(m_params.ppCs) / 10.0f;
    Console::log("MAIN", QStringLiteral("XP HACK: Selected channel %1 overriden to %2!")
                             .arg(QString::number(double(x1), 'f', 2), QString::number(double(position), 'f', 2)));
    x1 = position;

    int changed = 0;
    if (!P1Protocol::energyCalib(x1, x3, x2, x4, kChannels, hv, changed) || hv < 0 || hv > 0xffff)
        return deviceError("ENERGY CALIB ERROR");
    m_params.potHV = uint16_t(hv);

    const int type = stabType();
    if (type != CS137_GAIN && type != NATURAL_BG && changed == 0 && x3 != 0 && !pposFitTest(x1, x2, x3, x4))
        changed = 1;
    if (!p1->setHighVoltage(m_params.potHV)) return deviceError("DEVICE PARAMS ERROR");
    if (changed == 1) return 1;

    if (type == CS137_AM241) {
        const float tenths = std::trunc(10.0f * x5);
        m_params.fwhmCs = tenths > 0 && tenths <= 65535.0f ? uint16_t(tenths) : 0;
    }
    if (!p1->setParams(m_params)) return deviceError("DEVICE PARAMS ERROR");
    return 2;
}

void BW21StabDialog::startMeasure()
{
    if (!canMeasure()) return;
    connect(p1.get(), &P1Protocol::spectrumData, this, qOverload<std::shared_ptr<Spectrum>>(&StabDialog::spectrumData));
    p1->startMeas(0, true);
    measureStarted();
    specGraph.clearData(specGraphWidget::SPECTRA | specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
}

void BW21StabDialog::stopMeasure()
{
    if (p1) disconnect(p1.get(), nullptr, this, nullptr);
    if (measureStopped()) p1->stopMeas();
}
