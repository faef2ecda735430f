/*
 * Runs the instrument's side of a stabilisation: it turns the instrument's own off, reads the
 * analyser settings and feeds live spectra to the base dialog. calibrateDevice() then turns the
 * peaks found into new settings and answers whether to measure again. The two share m_mca as the
 * working copy; once cleared at construction, it changes only after a successful read or write.
 */
#include "instruments/vn20/vn20_stab_dialog.h"

#include "spectrum/spec_graph.h"

#include <cstring>

namespace {

// The peak search's resolution at 662 keV: the instrument keeps none of its own.
const float kFwhm = 8.0f;

} // namespace

VN20StabDialog::VN20StabDialog(QWidget *parent, specGraphWidget &graph, std::shared_ptr<P10Protocol> p10protocol,
                               int types, bool raw)
    : StabDialog(parent, graph, QStringLiteral("VN-20"), types), p10(std::move(p10protocol)), m_raw(raw)
{
    std::memset(&m_mca, 0, sizeof m_mca);
}

VN20StabDialog::~VN20StabDialog()
{
    // The base's hide already stopped the spectra; the instrument goes back to its own stabilisation.
    if (p10) p10->setStab(result() == QDialog::Accepted ? P10Protocol::StabOnStabilised : P10Protocol::StabOn);
}

void VN20StabDialog::getDeviceSpectrumParams(int &channels, float &searchWidth, float &fwhm, int &searchFlags)
{
    if (p10) p10->setStab(P10Protocol::StabOff);
    // Read into a local, so that a failed read leaves m_mca as it was.
    P10_mca_params mca;
    std::memset(&mca, 0, sizeof mca);
    m_read = p10 && p10->getMCAParams(mca);
    if (m_read) m_mca = mca;
    // Without the settings, or without a gain and a gain law, no correction can come out.
    const bool usable = m_read && m_mca.hv_exp != 0 && m_mca.Gain != 0;
    channels = usable ? (m_raw ? 1024 : 512) : 0;
    // The width follows the channel count: 110 of 512 is the same share as 220 of 1024.
    searchWidth = m_raw ? 220.0f : 110.0f;
    fwhm = kFwhm;
    searchFlags = 0;
}

int VN20StabDialog::calibrateDevice(float &expGain, float &foundGain, float &expOffset, float &foundOffset, float &)
{
    if (!p10 || !m_read || m_mca.hv_exp == 0 || m_mca.Gain == 0) return 3;
    P10_mca_params next = m_mca;
    unsigned short hv = next.HV;
    short offset = next.Offset, gain = next.Gain;
    int hvChanged = 0;
    bool held = false;
    // hv_exp counts in thousandths: 7200 goes in as 7.2.
    if (!p10->energyCalib(expGain, expOffset, foundGain, foundOffset, float(double(next.hv_exp) / 1000.0), hv, offset,
                          gain, hvChanged, &held) ||
        held)
        return 3;
    next.HV = hv;
    next.Offset = offset;
    next.Gain = gain;
    const int type = stabType();
    // For the other types an unchanged HV is not yet the end: with an offset expected, a failed
    // fit test asks for another measurement.
    if (type != CS137_GAIN && type != NATURAL_BG && hvChanged == 0 && expOffset != 0)
        hvChanged = pposFitTest(expGain, foundGain, expOffset, foundOffset) ? 0 : 1;
    // Written before the answer is given, so that a repeated measurement runs on the corrected
    // settings.
    if (!p10->setMCAParams(next)) return 3;
    m_mca = next;
    if (hvChanged == 1) return 1;

    // setParams() takes the whole record, so it is read first and only the three defaults are
    // replaced.
    P10_params params;
    std::memset(&params, 0, sizeof params);
    if (!p10->getParams(params)) return 3;
    params.def_hv = m_mca.HV;
    params.def_gain = m_mca.Gain;
    params.def_offset = m_mca.Offset;
    return p10->setParams(params) ? 2 : 3;
}

void VN20StabDialog::startMeasure()
{
    if (!p10) return;
    if (m_raw)
        connect(p10.get(), &P10Protocol::spectrumSecRaw, this,
                QOverload<std::shared_ptr<Spectrum>>::of(&StabDialog::spectrumData));
    else
        connect(p10.get(), &P10Protocol::spectrumSecLin, this,
                QOverload<std::shared_ptr<Spectrum>>::of(&StabDialog::spectrumData));
    specGraph.clearData(specGraphWidget::SPECTRA | specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
}

void VN20StabDialog::stopMeasure()
{
    // Drops whichever of the two connections startMeasure() made.
    if (p10) disconnect(p10.get(), nullptr, this, nullptr);
}
