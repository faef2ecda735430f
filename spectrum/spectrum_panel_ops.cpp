// The spectrum tab's processing operations: each turns one slot (or two) into
// a new spectrum in another slot of the same graph.

#include "spectrum/spectrum_panel.h"

#include "analysis/XP_subr.h"
#include "deviceui/gendlg.h"
#include "spectrum/spec_graph.h"

#include <QStringList>

#include <algorithm>

namespace {

bool validSlot(int slot) { return slot >= 0 && slot < GRAPH_SLOTS; }

QStringList slotChoices()
{
    QStringList items;
    for (int i = 1; i <= GRAPH_SLOTS; ++i) items << QStringLiteral("Slot %1").arg(i);
    return items;
}

// Presets past the tenth slot start on the tenth.
int preset(int slot) { return std::max(0, std::min(slot, GRAPH_SLOTS - 1)); }

bool askSlots(QWidget *parent, const QStringList &labels, const std::initializer_list<int *> &chosen)
{
    TGenericDialog dialog(parent, SpectrumPanel::tr("Select spectrum"), SpectrumPanel::tr("Ok"),
                          SpectrumPanel::tr("Cancel"), QSize());
    const QStringList items = slotChoices();
    int i = 0;
    for (int *slot : chosen) {
        *slot = preset(*slot);
        dialog.panel()->addChoiceInt(labels.at(i++), items, slot, 0, 8, nullptr, QString(), 0);
    }
    if (!dialog.execute(true)) return false;
    for (int *slot : chosen)
        if (!validSlot(*slot)) return false;
    return true;
}

} // namespace

bool SpectrumPanel::selectSourceTarget(int &source, int &target)
{
    return askSlots(this, {QStringLiteral("Source spectrum"), QStringLiteral("Destination spectrum")},
                    {&source, &target});
}

bool SpectrumPanel::selectSourceSourceTarget(int &source1, int &source2, int &target)
{
    return askSlots(this,
                    {QStringLiteral("Source spectrum 1"), QStringLiteral("Source spectrum 2"),
                     QStringLiteral("Destination spectrum")},
                    {&source1, &source2, &target});
}

bool SpectrumPanel::pickSourceTarget(int &source, int &target)
{
    if (!validSlot(m_selected)) return false;
    source = m_selected;
    target = m_selected + 1;
    return selectSourceTarget(source, target);
}

void SpectrumPanel::finishTarget(int target, const QString &name)
{
    m_graph->spectFloat2Int(target);
    m_graph->spectEnable(target, 1);
    m_graph->displayGraph();
    loadedSpectrum(target, name);
}

template <class Work> void SpectrumPanel::filterInto(int source, int target, Work work, const QString &name)
{
    m_graph->spectCopy(source, target);
    TGraphSpectrum &t = m_graph->spect[target];
    work(t.fdata, clampGraphChannels(t.channels));
    finishTarget(target, name);
}

void SpectrumPanel::average()
{
    int s, d;
    if (!pickSourceTarget(s, d)) return;
    filterInto(s, d, [](float *v, int n) { XP_filter_avg(v, n, 220, 8); },
               tr("Slot ") + sourceNumber(s) + tr(" - Moving average "));
}

void SpectrumPanel::gauss()
{
    int s, d;
    if (!pickSourceTarget(s, d)) return;
    filterInto(s, d, [](float *v, int n) { XP_filter_gauss(v, n); }, tr("Slot ") + sourceNumber(s) + tr(" - Gauss "));
}

void SpectrumPanel::averageGauss()
{
    int s, d;
    if (!pickSourceTarget(s, d)) return;
    filterInto(s, d,
               [](float *v, int n) {
                   XP_filter_avg(v, n, 220, 8);
                   XP_filter_gauss(v, n);
               },
               tr("Slot ") + sourceNumber(s) + tr(" - Moving average + Gauss "));
}

void SpectrumPanel::derivation(int source, int target, int passes)
{
    filterInto(source, target,
               [passes](float *v, int n) {
                   for (int i = 0; i < passes; ++i) XP_deriv(v, n);
               },
               tr("Slot ") + sourceNumber(source) + QStringLiteral(" - ") +
                   (passes == 1 ? tr("First") : tr("Second")) + tr(" Derivation"));
}

void SpectrumPanel::derivationOne()
{
    int s, d;
    if (!pickSourceTarget(s, d)) return;
    derivation(s, d, 1);
}

void SpectrumPanel::derivationTwo()
{
    int s, d;
    if (!pickSourceTarget(s, d)) return;
    derivation(s, d, 2);
}

void SpectrumPanel::copySpectrum()
{
    int s, d;
    if (!pickSourceTarget(s, d)) return;
    filterInto(s, d, [](float *, int) {}, tr("Copy of Slot ") + sourceNumber(s) + QStringLiteral(" - "));
}

void SpectrumPanel::nonLinBg(int source, int target)
{
    m_graph->spectCopy(source, target);
    TGraphSpectrum &t = m_graph->spect[target];
    const int n = clampGraphChannels(t.channels);
    // The operation's own peak list: neither the tab's list nor the graph's
    // overlay changes. A refused search (over 1024 channels) leaves no peaks.
    XP_peak peaks[SPECTRUM_PANEL_PEAKS];
    int count = XP_search_peaks(t.data, n, 220, t.fwhm, peaks, SPECTRUM_PANEL_PEAKS, t.a3, 0, 0x06);
    count = std::max(0, std::min(count, SPECTRUM_PANEL_PEAKS));
    XP_filter_avg(t.fdata, n, 220, 8);
    XP_filter_gauss(t.fdata, n);
    XP_bg_spectrum(t.fdata, n, peaks, count, 6);
    finishTarget(target, tr("Slot ") + sourceNumber(source) + tr(" - Non linear bg "));
}

void SpectrumPanel::nonLinearBg()
{
    int s, d;
    if (!pickSourceTarget(s, d)) return;
    nonLinBg(s, d);
}

void SpectrumPanel::subtract(int source1, int source2, int target)
{
    const TGraphSpectrum &a = m_graph->spect[source1];
    const TGraphSpectrum &b = m_graph->spect[source2];
    TGraphSpectrum &t = m_graph->spect[target];
    const int n = clampGraphChannels(t.channels);
    // Channel by channel, so any of the three may be the same slot.
    for (int i = 0; i < n; ++i) {
        const float diff = a.fdata[i] - b.fdata[i];
        t.fdata[i] = diff < 0 ? 0.0f : diff;
    }
    finishTarget(target, tr("Slot ") + sourceNumber(source1) + tr(" and Slot ") + sourceNumber(source2) +
                             tr(" - subtract"));
}

void SpectrumPanel::subtract()
{
    if (!validSlot(m_selected)) return;
    int a = m_selected, b = m_selected + 1, d = m_selected + 2;
    if (!selectSourceSourceTarget(a, b, d)) return;
    subtract(a, b, d);
}

void SpectrumPanel::stripNonLinBg(int source, int target)
{
    nonLinBg(source, target);
    subtract(source, target, target);
    loadedSpectrum(target, tr("Slot ") + sourceNumber(source) + tr(" - Strip non linear"));
}

void SpectrumPanel::stripNonLinearBg()
{
    int s, d;
    if (!pickSourceTarget(s, d)) return;
    stripNonLinBg(s, d);
}
