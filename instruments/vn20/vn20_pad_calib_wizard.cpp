/*
 * Runs a pad calibration against the instrument's parameter record. The constructor copies the
 * record's arrays into members of the base class; accept writes the calibrated ones back, and
 * saveCalibParams writes values taken from the measure page. Both read the record again, change
 * some fields and write it whole. Steps that need the line ask goesOn first: on a lost line it has
 * toldStop report once, queues a reject and returns false, and the caller must then stop.
 */
#include "instruments/vn20/vn20_pad_calib_wizard.h"

#include "analysis/XP_subr.h"
#include "app/console.h"
#include "deviceui/window_sequence.h"
#include "instruments/vn20/vn20_stab_dialog.h"
#include "spectrum/spec_graph.h"

#include <QMessageBox>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const char *const kMain = "MAIN";
const int kPeaks = 50;

// Caps the time at INT_MAX, so a long measurement does not turn negative when it is narrowed for
// the graph.
int graphTime(unsigned long long t) { return int(std::min<unsigned long long>(t, INT_MAX)); }

} // namespace

VN20PadCalibWizard::VN20PadCalibWizard(std::shared_ptr<P10Protocol> p10protocol, specGraphWidget *graph,
                                       QWidget *parent)
    : PadCalibWizard(parent), p10(std::move(p10protocol)), m_graph(graph)
{
    P10_params p;
    std::memset(&p, 0, sizeof p);
    // Without a successful read the members keep what the base class gave them. Each copy takes
    // the size of its destination, so every member must match its field in the record.
    if (p10 && p10->getParams(p)) {
        std::memcpy(qMatrix, p.q_matrix, sizeof qMatrix);
        std::memcpy(corrections, p.corr_factor, sizeof corrections);
        std::memcpy(rois, p.conc_rois, sizeof rois);
        std::memcpy(deviceBg, p.dev_bg, sizeof deviceBg);
        std::memcpy(calibVectors, p.cal_vect, sizeof calibVectors);
        std::memcpy(doseCoeffs, p.dose_coef, sizeof doseCoeffs);
    }
    connect(this, &PadCalibWizard::measureRequest, this, &VN20PadCalibWizard::measureRequest);
}

VN20PadCalibWizard::~VN20PadCalibWizard() = default;

bool VN20PadCalibWizard::toldStop()
{
    if (p10 && p10->online()) return false;
    // The flag is never reset, so the reject that goesOn queues passes through here again without
    // a second message.
    if (!m_stopTold) sequenceGoesOn(p10.get(), tr("Pad calibration"));
    m_stopTold = true;
    return true;
}

bool VN20PadCalibWizard::goesOn()
{
    if (!toldStop()) return true;
    // Queued: the step that asked may be a slot of one of the wizard's pages.
    QMetaObject::invokeMethod(this, &QWizard::reject, Qt::QueuedConnection);
    return false;
}

void VN20PadCalibWizard::reject()
{
    // The result does not matter here: the call is made only for the message, and the wizard
    // closes whether the line is up or not.
    toldStop();
    PadCalibWizard::reject();
}

void VN20PadCalibWizard::measureRequest(bool start)
{
    // The end of a measurement still sends, so a line that comes back is not left suppressed.
    if (start && !goesOn()) return;
    if (p10) p10->setStab(start ? P10Protocol::StabSuppressed : P10Protocol::StabOn);
}

void VN20PadCalibWizard::showSpectrum(std::shared_ptr<Spectrum> spectrum)
{
    if (!m_graph || !spectrum) return;
    const QVector<int> &counts = spectrum->data();
    const int n = counts.size();
    XP_peak peaks[kPeaks];
    std::memset(peaks, 0, sizeof peaks);
    int found = -1;
    // An empty spectrum has no channel width to search with.
    if (n > 0 && n <= 1024) {
        // The width per channel follows from the spectrum's length: 512 channels give 6, 1024 give
        // 3.
        const float calib[3] = {0.0f, 3072.0f / float(n), 0.0f};
        // The integer division 1024 / n needs n to be at most 1024, or it would be 0 and then
        // divide 220. With 512 channels the argument is 220 / 2 = 110, with 1024 it is 220.
        found = XP_search_peaks(counts.constData(), n, float(220 / (1024 / n)), m_fwhm, peaks, kPeaks, calib, 0,
                                XP_FLAG_FWHM_CHECK);
    }
    m_graph->liveData(graphTime(spectrum->liveTime()), graphTime(spectrum->clockTime()), counts, -1);
    m_graph->setFwhm(m_fwhm, -1);
    // A search that was skipped or failed leaves a negative number, which would become a huge
    // count once converted to unsigned; it is passed as 0 peaks.
    m_graph->setPeaks(peaks, static_cast<unsigned long long>(std::max(found, 0)));
    m_graph->displayGraph();
}

void VN20PadCalibWizard::stabilization()
{
    // The line is checked before the graph, so a lost line closes the wizard even when the graph
    // is already gone.
    if (!goesOn() || !m_graph) return;
    VN20StabDialog dialog(this, *m_graph, p10, StabDialog::ALL_TYPES, false);
    dialog.exec();
}

bool VN20PadCalibWizard::saveCalibParams()
{
    P10_params p;
    std::memset(&p, 0, sizeof p);
    PadMeasurePage *page = measurePage();
    if (!goesOn()) return false;
    // The current record is the base for the write, so fields not replaced below, such as cal_vect
    // and dose_coef, go back as the instrument had them.
    if (!p10 || !page || !p10->getParams(p)) {
        Console::log(kMain, QStringLiteral("VN20 calibration settings NOT SAVED.\n"));
        return false;
    }
    float q[4][3], c[4], k[2], u[2], th[2], bg[3];
    page->getQMatrix(q);
    page->getCorrections(c);
    page->getRois(k, u, th);
    page->getDeviceBg(bg);
    std::memcpy(p.q_matrix, q, sizeof q);
    std::memcpy(p.corr_factor, c, sizeof c);
    // The three pairs are laid out one after the other, in the order the record holds them: u[0]
    // lands at index 2, th[1] at index 5.
    const float windows[6] = {k[0], k[1], u[0], u[1], th[0], th[1]};
    std::memcpy(p.conc_rois, windows, sizeof windows);
    std::memcpy(p.dev_bg, bg, sizeof bg);
    if (!p10->setParams(p)) {
        Console::log(kMain, QStringLiteral("VN20 calibration settings NOT SAVED.\n"));
        return false;
    }
    Console::log(kMain, QStringLiteral("VN20 calibration parameters SAVED.\n"));
    return true;
}

void VN20PadCalibWizard::accept()
{
    // With nothing calibrated the instrument is not touched and the wizard simply closes.
    if (calibrated) {
        if (!goesOn()) return;
        P10_params p;
        std::memset(&p, 0, sizeof p);
        // Read afresh, since the record may have changed after the constructor's copy, for
        // instance through saveCalibParams. Only the five arrays copied below are replaced;
        // dose_coef keeps the instrument's value.
        bool ok = p10 && p10->getParams(p);
        if (ok) {
            std::memcpy(p.conc_rois, rois, sizeof rois);
            std::memcpy(p.dev_bg, deviceBg, sizeof deviceBg);
            std::memcpy(p.q_matrix, qMatrix, sizeof qMatrix);
            std::memcpy(p.corr_factor, corrections, sizeof corrections);
            std::memcpy(p.cal_vect, calibVectors, sizeof calibVectors);
            ok = p10->setParams(p);
        }
        if (!ok) {
            Console::log(kMain, QStringLiteral("VN20 Pad calibration FAILED!"));
            // The measured pads stay: the operator can try Finish again.
            QMessageBox::warning(this, windowTitle(),
                                 tr("The calibration could not be written to the instrument. The measured pads are "
                                    "kept; press Finish to try again."),
                                 QMessageBox::Ok);
            return;
        }
        Console::log(kMain, QStringLiteral("VN20 Pad calibration SUCCESSFUL."));
    }
    PadCalibWizard::accept();
}
