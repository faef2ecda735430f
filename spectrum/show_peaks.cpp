/*
 * Searches one slot of the graph with the FWHM stored in that slot, adds neutron entries where the
 * slot has neutrons, prints each peak and then marks them all in the graph. The slot is settled in
 * the constructor, so peaks() can be called again as the data changes.
 */
#include "spectrum/show_peaks.h"

#include "analysis/XP_subr.h"
#include "analysis/ident.h"
#include "spectrum/console_lines.h"
#include "spectrum/spec_graph.h"

#include <algorithm>

namespace {

const int kRoom = 200;

} // namespace

ShowPeaks::ShowPeaks(specGraphWidget *graph, int unused, int slot)
    : m_graph(graph), m_unused(unused), m_slot(slot >= 0 && slot < GRAPH_SLOTS ? slot : 0)
{
}

void ShowPeaks::peaks()
{
    if (!m_graph) return;
    const TGraphSpectrum &t = m_graph->spect[m_slot];
    const int n = clampGraphChannels(t.channels);
    XP_peak list[kRoom];
    // Smoothing is 220 whatever the channel count, and no search flags are set.
    int count = XP_search_peaks(t.data, n, 220, t.fwhm, list, kRoom, t.a3, 0, 0);
    spectrum_detail::consoleLine("DEVICES", QString());
    spectrum_detail::consoleLine("DEVICES", QStringLiteral("Peak analysis results:"));
    if (count < 0) {
        spectrum_detail::consoleLine("DEVICES", QStringLiteral("Peak search refused: the spectrum has %1 channels, at most "
                                                      "1024 can be searched.")
                                           .arg(n));
        return;
    }
    // The count must fit the array before the neutron step gets both, as the loop below trusts it
    // as a length.
    count = std::min(count, kRoom);
    // This may change count through the pointer, so the test for an empty list has to come after
    // it.
    if (t.neutrons != 0) identify_add_neutrons(list, &count, kRoom, 6666, 6666);
    if (count == 0) {
        spectrum_detail::consoleLine("DEVICES", QStringLiteral("No peaks found:"));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const XP_peak &p = list[i];
        const float energy = ch2ene(p.position, t.a3[2], t.a3[1], t.a3[0]);
        spectrum_detail::consoleLine("DEVICES",
                            QString::asprintf("peak position = %.1f area= %d energy = %.2f fwhm = %.1f r-l = %d %s",
                                              static_cast<double>(p.position), p.area, static_cast<double>(energy),
                                              static_cast<double>(p.relFwhm), p.right - p.left,
                                              p.doublet ? "DUBLET" : ""));
    }
    m_graph->setPeaks(list, static_cast<unsigned long long>(count));
    m_graph->displayGraph();
}
