#ifndef ORVANE_INSTRUMENTS_COMMON_LIVE_LAYERS_H
#define ORVANE_INSTRUMENTS_COMMON_LIVE_LAYERS_H

// The live layers of the handheld gamma tabs (HZ-8, VN-8MK2, PL-2): the named
// layers of the tab's spectrum panel, what their two layer buttons do, the event
// filter that streams single spectra (4) and counts (2) and is switched off (0)
// whenever the layer or the device page changes (unless the tab keeps the streams,
// keepStreams), where each live spectrum is
// drawn, and the three count series with the pulse samples.
//
// Two sets of layers. CombinedCounts (HZ-8, VN-8MK2):
//
//     graph slot  layer                                channels  buttons
//     0           "Accumulated 1024 channel spectrum"  1024      "Start Accumulate" "Stop Accumulate"
//     1           "Accumulated 256 channel spectrum"   256       "Start Accumulate" "Stop Accumulate"
//     2           "Single 1024 channel spectrum"       1024      "Start" "Stop"
//     3           "Single 256 channel spectrum"        256       "Start" "Stop"
//     4           "Counts" (value over time)           1024      "Start" "Stop"
//     5, 6        count series 2 and 3 (no layer)
//     7           pulse samples (no layer)
//
// SeparateCounts (PL-2, whose instrument streams everything all the time): slots
// 0 to 3 as above, the buttons on slots 0 and 1 only, and a layer for each series
// and the pulses, value over time:
//
//     4 "Gamma counts", 5 "GM counts", 6 "Neutron counts" (1024 each),
//     7 "ADC neutron raw data" (2048, negative values shown)
//
// A tab built in HandheldTabFrame gets them from addLiveLayers(); another builds
// the layers on its panel, keeps one LiveLayers and forwards its own slots to it:
//
//     LiveLayers::addLayers(*panel);
//     LiveLayers::Actions a;
//     a.startAccumulation = [this] { startMeasure(); };
//     a.stopAccumulation = [this] { p12->stopAccumulatedSpectrum(); };
//     a.setEventFilter = [this](int f) { p12->setEventFilter(f); };
//     layers = new LiveLayers(panel->graph, a, LiveLayers::NewestFirst, this);
//     layers->follow(panel);
//     connect(pages, &QTabWidget::currentChanged, layers, &LiveLayers::stopStreams);
//     // accumulatedSpectrumData(s)     -> if (layers->show(LiveLayers::Accumulated, *s) ...)

#include "instruments/common/live/count_series.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class Spectrum;
class SpecPan;
class specGraphWidget;

namespace live {

class LiveLayers : public QObject {
    Q_OBJECT
public:
    enum Slot { Accumulated1024 = 0, Accumulated256 = 1, Single1024 = 2, Single256 = 3, Counts = 4, Counts2 = 5,
                Counts3 = 6, Pulses = 7 };
    // Where a spectrum goes: accumulated, assay and identification spectra share
    // slots 0 and 1, the single spectra of event filter 4 slots 2 and 3.
    enum Stream { Accumulated, Single };
    // The event filter words.
    enum Filter { FilterOff = 0, FilterCounts = 2, FilterSingle = 4 };
    // Count series order as the graph gets them: the newest value first, or last.
    enum Order { NewestFirst, OldestFirst };

    // What the layer buttons run. Every action may be empty.
    struct Actions {
        std::function<void()> startAccumulation;
        std::function<void()> stopAccumulation;
        std::function<void(int)> setEventFilter;
    };

    // Each count series starts as this many zeros and holds at most what a graph
    // slot shows.
    static constexpr int kSeriesStart = 1024;
    static constexpr int kSeriesCapacity = CountSeries<int>::kDefaultCapacity;

    LiveLayers(specGraphWidget *graph, Actions actions, Order order, QObject *parent = nullptr);
    ~LiveLayers() override;

    enum LayerSet { CombinedCounts, SeparateCounts };

    // The layers of the set, their buttons and the captions of slots 4 to 7, on a
    // panel made with 1024 channels; layer 0 current. Call before connecting the
    // panel's currentLayerChanged, so that building sends nothing.
    static void addLayers(SpecPan &panel, LayerSet set = CombinedCounts);

    // The graph slot of a spectrum of `channels` channels in a stream; -1 for any
    // count but 1024 and 256.
    static int slotFor(Stream stream, int channels);
    // A running measurement's last sample: the sample number equals the number of
    // samples, and there is at least one.
    static bool isComplete(const Spectrum &s);
    // A spectrum time as the graph stores it: clamped to the int range.
    static int clampTime(unsigned long long t);

    // The panel drives the layers: its layer buttons, through `layerOf` (the layer
    // of each panel layer, -1 or past its end for none; empty: the same numbers),
    // and a change of its current layer, which stops the streams.
    void follow(SpecPan *panel, const QVector<int> &layerOf = {});

    // Draws the spectrum in its slot (times, counts, FWHM) and returns the slot;
    // -1, drawing nothing, for another channel count.
    int show(Stream stream, const Spectrum &s);
    // One total-count record: each value goes in front of its series, and the
    // series are drawn in slots 4, 5 and 6 with times 0.
    void addTotals(int first, int second, int third);
    // The pulse samples, in slot 7.
    void showPulses(const QVector<int> &samples);

    const CountSeries<int> &series(int i) const;
    // A series as the graph gets it.
    QVector<int> seriesData(int i) const;

    // For an instrument that streams until told otherwise (the VN-20A): from here on
    // a layer's Start adds its stream to the filter word, its Stop takes that stream
    // away, and a change of layer or page sends nothing, so every layer keeps
    // streaming. `filter` is the word the instrument is taken to stream with.
    void keepStreams(int filter);

public slots:
    // From the panel's layersButton(layer, button): button 1 starts, 2 stops the
    // layer's data; other layers do nothing.
    void layerButton(int layer, int button);
    // The layer or the device page changed: the streams stop (filter 0), unless
    // they are kept.
    void stopStreams();

private:
    // A layer's stream `bit` on or off.
    void stream(int bit, bool on);
    void setFilter(int filter) const;

    QPointer<specGraphWidget> m_graph;
    Actions m_actions;
    Order m_order;
    CountSeries<int> m_series[3];
    bool m_keep = false;
    int m_filter = FilterOff;
};

} // namespace live

#endif
