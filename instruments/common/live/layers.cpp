/*
 * Routes live spectra, count totals and pulse samples into fixed graph slots, and turns the
 * panel's layer buttons into instrument actions. addLayers() sets up the layers of a panel;
 * show(), addTotals() and showPulses() then fill the slots, the totals by way of three
 * CountSeries. follow() connects a panel's signals to layerButton() and stopStreams(), which act
 * through the callbacks in m_actions. stream() and stopStreams() share the current filter in
 * m_filter, and m_keep changes how both treat it.
 */
#include "instruments/common/live/layers.h"

#include "device/spectrum.h"
#include "spectrum/spec_graph.h"
#include "spectrum/specpan.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace live {

LiveLayers::LiveLayers(specGraphWidget *graph, Actions actions, Order order, QObject *parent)
    : QObject(parent), m_graph(graph), m_actions(std::move(actions)), m_order(order),
      m_series{CountSeries<int>(kSeriesCapacity), CountSeries<int>(kSeriesCapacity), CountSeries<int>(kSeriesCapacity)}
{
    for (CountSeries<int> &s : m_series) s.reset(kSeriesStart, 0);
}

LiveLayers::~LiveLayers() = default;

void LiveLayers::addLayers(SpecPan &panel, LayerSet set)
{
    panel.addNamedLayer(tr("Accumulated 1024 channel spectrum"), Accumulated1024, 1024, 0, false);
    panel.addNamedLayer(tr("Accumulated 256 channel spectrum"), Accumulated256, 256, 0, false);
    panel.addNamedLayer(tr("Single 1024 channel spectrum"), Single1024, 1024, 0, false);
    panel.addNamedLayer(tr("Single 256 channel spectrum"), Single256, 256, 0, false);
    const bool separate = set == SeparateCounts;
    if (separate) {
        panel.addNamedLayer(tr("Gamma counts"), Counts, 1024, 0, true);
        panel.addNamedLayer(tr("GM counts"), Counts2, 1024, 0, true);
        panel.addNamedLayer(tr("Neutron counts"), Counts3, 1024, 0, true);
        panel.addNamedLayer(tr("ADC neutron raw data"), Pulses, 2048, 1, true);
    } else {
        panel.addNamedLayer(tr("Counts"), Counts, 1024, 0, true);
    }
    // The value caption goes to all four slots, the time caption only to those that were given a
    // layer above.
    for (int slot : {int(Counts), int(Counts2), int(Counts3), int(Pulses)}) {
        panel.graph->setYCaption(tr("value"), size_t(slot));
        if (separate || slot == Counts) panel.graph->setXCaption(tr("time"), size_t(slot));
    }
    // The captions stand in the order layerButton() reads the buttons: 1 starts, 2 stops.
    const QStringList accumulate = {tr("Start Accumulate"), tr("Stop Accumulate")};
    panel.setLayerButtons(Accumulated1024, accumulate);
    panel.setLayerButtons(Accumulated256, accumulate);
    if (!separate) {
        const QStringList startStop = {tr("Start"), tr("Stop")};
        for (int slot : {int(Single1024), int(Single256), int(Counts)}) panel.setLayerButtons(slot, startStop);
    }
    panel.switchToLayer(int(Accumulated1024));
}

// Channel counts other than 1024 and 256 have no slot: a spectrum of 512 channels gives -1, and
// show() then draws nothing.
int LiveLayers::slotFor(Stream stream, int channels)
{
    const bool accumulated = stream == Accumulated;
    if (channels == 1024) return accumulated ? Accumulated1024 : Single1024;
    if (channels == 256) return accumulated ? Accumulated256 : Single256;
    return -1;
}

bool LiveLayers::isComplete(const Spectrum &s)
{
    // A spectrum without samples (0 of 0) is no measurement that could end.
    return s.totalSample() > 0 && s.actSample() == s.totalSample();
}

int LiveLayers::clampTime(unsigned long long t)
{
    return t > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(t);
}

int LiveLayers::show(Stream stream, const Spectrum &s)
{
    const int slot = slotFor(stream, s.channels());
    if (slot < 0 || !m_graph) return -1;
    m_graph->liveData(clampTime(s.liveTime()), clampTime(s.clockTime()), s.data(), slot);
    m_graph->setFwhm(s.fwhmCs137(), slot);
    return slot;
}

void LiveLayers::addTotals(int first, int second, int third)
{
    // The values are stored before the graph is checked, so the trends go on growing without one.
    m_series[0].pushNewest(first);
    m_series[1].pushNewest(second);
    m_series[2].pushNewest(third);
    if (!m_graph) return;
    // Counts + i needs Counts, Counts2 and Counts3 to stay consecutive and in the order of
    // m_series.
    for (int i = 0; i < 3; ++i) m_graph->liveData(0, 0, seriesData(i), Counts + i);
}

void LiveLayers::showPulses(const QVector<int> &samples)
{
    if (m_graph) m_graph->liveData(0, 0, samples, Pulses);
}

// An index outside 0 to 2 is clamped, not refused: -1 reads the first series and 7 the third.
const CountSeries<int> &LiveLayers::series(int i) const { return m_series[std::min(std::max(i, 0), 2)]; }

QVector<int> LiveLayers::seriesData(int i) const
{
    QVector<int> v = series(i).toVector();
    // CountSeries gives the newest value first: after 5, 6 and 7 were pushed, the vector begins 7,
    // 6, 5, and reversed it ends 5, 6, 7.
    if (m_order == OldestFirst) std::reverse(v.begin(), v.end());
    return v;
}

void LiveLayers::layerButton(int layer, int button)
{
    if (button != 1 && button != 2) return;
    const bool start = button == 1;
    switch (layer) {
    case Accumulated1024:
    case Accumulated256:
        if (start && m_actions.startAccumulation) m_actions.startAccumulation();
        if (!start && m_actions.stopAccumulation) m_actions.stopAccumulation();
        break;
    case Single1024:
    case Single256: stream(FilterSingle, start); break;
    case Counts: stream(FilterCounts, start); break;
    default: break;
    }
}

void LiveLayers::keepStreams(int filter)
{
    // Only records the filter; the callback is not called until the next stream(), which adds to
    // or takes from this value.
    m_keep = true;
    m_filter = filter;
}

void LiveLayers::stream(int bit, bool on)
{
    // Starting FilterSingle and then FilterCounts leaves both set when m_keep is on, but only
    // FilterCounts otherwise. Without m_keep a stop switches the whole filter off, whichever bit
    // it names.
    if (m_keep)
        m_filter = on ? (m_filter | bit) : (m_filter & ~bit);
    else
        m_filter = on ? bit : FilterOff;
    setFilter(m_filter);
}

void LiveLayers::stopStreams()
{
    // Kept streams survive a change of layer; otherwise leaving a layer sends FilterOff.
    if (m_keep) return;
    m_filter = FilterOff;
    setFilter(FilterOff);
}

void LiveLayers::follow(SpecPan *panel, const QVector<int> &layerOf)
{
    // layerOf is captured by value because the connection outlives this call. An empty map passes
    // layers through unchanged; with {0, 4}, panel layer 1 acts as layer 4, and layer 2, beyond
    // the map, becomes -1 and is ignored.
    connect(panel, &SpecPan::layersButton, this, [this, layerOf](int layer, int button) {
        const int ours = layerOf.isEmpty() ? layer : layerOf.value(layer, -1);
        if (ours >= 0) layerButton(ours, button);
    });
    connect(panel, &SpecPan::currentLayerChanged, this, &LiveLayers::stopStreams);
}

void LiveLayers::setFilter(int filter) const
{
    if (m_actions.setEventFilter) m_actions.setEventFilter(filter);
}

} // namespace live
