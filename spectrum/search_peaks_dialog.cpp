/*
 * Runs one peak search over a graph slot with settings asked for in a modal dialog. exec() goes
 * straight through: check the slot, show the dialog, turn the answers into search flags, search
 * the slot's integer counts, then hand the peaks to the graph's overlay and list them on the
 * console. Nothing entered is kept, so a second exec() starts again from the constructor's FWHM.
 */
#include "spectrum/search_peaks_dialog.h"

#include "analysis/XP_subr.h"
#include "deviceui/params_dialog.h"
#include "spectrum/console_lines.h"
#include "spectrum/spec_graph.h"

#include <algorithm>

namespace {

const int kRoom = 50;

} // namespace

SearchPeaksDialog::SearchPeaksDialog(specGraphWidget *graph, int slot, bool offer_bgo, QWidget *parent)
    : SearchPeaksDialog(graph, slot, offer_bgo, 8.0f, parent)
{
}

SearchPeaksDialog::SearchPeaksDialog(specGraphWidget *graph, int slot, bool offer_bgo, float fwhm, QWidget *parent)
    : m_graph(graph), m_slot(slot), m_offer_bgo(offer_bgo), m_fwhm(fwhm), m_parent(parent)
{
}

int SearchPeaksDialog::exec()
{
    // The cast makes a negative slot a huge number (-1 becomes 4294967295), so one comparison
    // refuses both ends.
    if (!m_graph || static_cast<unsigned>(m_slot) > 9u) return -1;

    const QString fwhmLabel = QStringLiteral("FWHM Cs-137");
    const QString checkLabel = QStringLiteral("Check FWHM");
    const QString bgoLabel = QStringLiteral("BGO");
    ParamsDialog dialog(QStringLiteral("Search peaks settings"), QString(), 0, m_parent);
    dialog.setCaption(QStringLiteral("Search peaks settings"));
    dialog.addParam(fwhmLabel, QVariant(static_cast<double>(m_fwhm)), -10000000.0, 10000000.0, 2)
        ->addParam(checkLabel, true, ParamsDialog::NO_GROUP);
    if (m_offer_bgo) dialog.addParam(bgoLabel, true, ParamsDialog::NO_GROUP);
    if (dialog.exec() != QDialog::Accepted) return 1;

    // The labels double as the keys of the answers, so the same strings must serve addParam and
    // value.
    const float fwhm = dialog.value(fwhmLabel, QString(), m_fwhm).toFloat();
    const bool check = dialog.value(checkLabel, QString(), true).toBool();
    unsigned flags = check ? XP_FLAG_FWHM_CHECK : 0;
    if (m_offer_bgo && dialog.value(bgoLabel, QString(), true).toBool()) flags |= XP_FLAG_BGO;

    const TGraphSpectrum &t = m_graph->spect[m_slot];
    const int n = clampGraphChannels(t.channels);
    XP_peak peaks[kRoom];
    // 220 for 1024 channels, in whole divisions of it for fewer.
    const int divisions = n > 0 ? 1024 / n : 0;
    // 512 channels give 1024 / 512 = 2 and a smoothing of 110; 256 give 55. The division is whole,
    // so 1000 channels still get 220.
    const float smoothing = divisions > 0 ? 220.0f / static_cast<float>(divisions) : 220.0f;
    const int count = XP_search_peaks(t.data, n, smoothing, fwhm, peaks, kRoom, t.a3, 0, flags);
    // A refusal or an empty result returns before setPeaks, so peaks marked earlier stay in the
    // graph.
    if (count < 0) {
        spectrum_detail::consoleLine("MAIN", QStringLiteral("Peak search refused: the spectrum has %1 channels, at most 1024 "
                                                   "can be searched.")
                                        .arg(n));
        return 1;
    }
    if (count == 0) {
        spectrum_detail::consoleLine("MAIN", QStringLiteral("No peaks found!"));
        return 1;
    }
    const int shown = std::min(count, kRoom);
    // The peaks are copied into the overlay, so the local array may go when exec() returns.
    m_graph->setPeaks(peaks, static_cast<unsigned long long>(shown));
    m_graph->displayGraph();
    spectrum_detail::consoleLine("MAIN", QStringLiteral("Found peaks: %1\n").arg(shown));
    for (int i = 0; i < shown; ++i) {
        const XP_peak &p = peaks[i];
        const float energy = ch2ene(p.position, t.a3[2], t.a3[1], t.a3[0]);
        spectrum_detail::consoleLine("MAIN", QStringLiteral("    pp=%1 area=%2 ene=%3 fwhm=%4%% r-l=%5 %6\n")
                                        .arg(QString::number(p.position, 'f', 1), QString::number(p.area),
                                             QString::number(energy, 'f', 2), QString::number(p.relFwhm, 'f', 1),
                                             QString::number(p.right - p.left),
                                             p.doublet ? QStringLiteral("DUBLET") : QString()));
    }
    return 1;
}
