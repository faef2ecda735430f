#ifndef ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_TAB_FRAME_H
#define ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_TAB_FRAME_H

// The frame the handheld gamma tabs (HZ-8, VN-8 Mk2, PL-2, VN-16 and VN-17) are
// built in: the spectrum panel after the commands, its live layers, the
// "Stored data" and "Live screen" pages, the protocol's live signals and the
// order the tab goes in. A family keeps its commands, summary and records, and
// its own measurement slots:
//
//     ui->setupUi(this);
//     ... the commands
//     addLiveLayers(actions);
//     addPages(m_data, &HZ8Data::tabSwitched, m_live_screen, true);
//     finishForm(false);
//     followLiveSignals(p12.get(), TwentyHzLine::StandardOutput);
//     holdConnections({connect(p, &P12Protocol::accumulatedSpectrumData, this,
//                              &HZ8DeviceUI::accumulatedSpectrumData), ...});
//
//     HZ8DeviceUI::~HZ8DeviceUI() { tearDown(); }
//
// The live signals of a protocol of the HZ-8's kind (P12, P22) are the frame's:
// single spectra, total counts and pulses go into the live layers, the 20 Hz
// total into a diagnostic line. A tab whose protocol carries other records
// (PL-2, VN-16, VN-17) connects its own and holds them.
//
// The tab goes in this order (tearDown, first in the family's destructor, while
// devClass() still answers for the family):
//   1. the protocol's signals the tab holds and the pages' following of the page
//      are cut, so nothing of the instrument reaches a tab going away (its line
//      may just have dropped), and a page asks nothing of it;
//   2. the split is stored, with the spectrum panel still one of its panes;
//   3. the live layers go, so nothing that runs while the panel goes (a change of
//      page or layer) switches a stream on an instrument that may be gone;
//   4. the spectrum panel goes while the tab is still whole, not with the form.
// The family's own members (the dialogs it holds) go after, then the form.

#include "app/device_panel.h"
#include "deviceui/p3base_device_ui.h"
#include "instruments/common/live/layers.h"
#include "protocols/p12_records.h"

#include <QList>
#include <QMetaObject>
#include <QTabWidget>
#include <QVector>

#include <memory>

namespace live { class LiveScreenPage; }
class SpecPan;
class Spectrum;
class specGraphWidget;

namespace tabs {

class HandheldTabFrame : public P3BaseDeviceUI {
    Q_OBJECT
public:
    ~HandheldTabFrame() override;

    SpecPan *spectrumPanel() const { return m_panel; }
    specGraphWidget *graph() const { return m_graph; }
    // Null on a tab that draws its panel itself (VN-16, VN-17).
    live::LiveLayers *liveLayers() const { return m_layers; }

protected:
    explicit HandheldTabFrame(std::shared_ptr<P3Protocol> p3);

    // A panel of 1024 channels for the tab's own layers; placeSpectrumPanel()
    // then puts it after the commands.
    SpecPan *newSpectrumPanel();
    void placeSpectrumPanel();
    // The live layers of `set` on a new panel, driven by its layer buttons and
    // layer changes (`layerOf` as LiveLayers::follow), and the panel placed.
    void addLiveLayers(const live::LiveLayers::Actions &actions, live::LiveLayers::LayerSet set = live::LiveLayers::CombinedCounts,
                       const QVector<int> &layerOf = {});

    // "Stored data" and "Live screen" after "Commands". A change of page reaches,
    // in this order, the live screen (when `screenFollows`: a screen that is
    // fetched), the stored-data page's `entered` (when given) and the live
    // layers, which stop the streams when they switch them (an event-filter action).
    template <class Data>
    void addPages(Data *storedData, void (Data::*entered)(int), live::LiveScreenPage *liveScreen, bool screenFollows)
    {
        addPageTabs(storedData, liveScreen, screenFollows);
        if (entered) holdConnections({connect(ui->tab_widget, &QTabWidget::currentChanged, storedData, entered)});
        followPagesWithLayers();
    }

    // How the 20 Hz total is written: to the process's standard output (HZ-8) or
    // to Qt's debug stream (VN-8 Mk2).
    enum class TwentyHzLine { StandardOutput, DebugStream };
    // The live signals of a protocol of the HZ-8's kind into the frame's slots:
    // single spectra, total counts, pulses and the 20 Hz total. Held as
    // holdConnections holds them.
    template <class Protocol>
    void followLiveSignals(Protocol *protocol, TwentyHzLine line)
    {
        if (!protocol) return;
        m_twenty_hz = line;
        holdConnections({
            connect(protocol, &Protocol::spectrumData, this, &HandheldTabFrame::singleSpectrumData),
            connect(protocol, &Protocol::totalData, this, &HandheldTabFrame::totalData),
            connect(protocol, &Protocol::pulseData, this, &HandheldTabFrame::pulseData),
            connect(protocol, &Protocol::total20HzData, this, &HandheldTabFrame::total20HzData),
        });
    }

    // Connections of the protocol's signals to the tab (and others the tab
    // follows), added to those held; cut first when it goes.
    void holdConnections(const QList<QMetaObject::Connection> &connections);

    // The steps above; the first call in each family's destructor.
    void tearDown();

protected slots:
    // A spectrum of the single stream, in its layer.
    void singleSpectrumData(std::shared_ptr<Spectrum> spectrum);

private slots:
    // The three totals in front of the count series (P22's record is P12's).
    void totalData(std::shared_ptr<P12_total_data> total);
    // The record's samples, as many as it says it holds.
    void pulseData(std::shared_ptr<P12_pulse_data> pulses);
    // Shown nowhere: the diagnostic line "total 20Hz:" and the value.
    void total20HzData(int value);

private:
    void addPageTabs(QWidget *storedData, live::LiveScreenPage *liveScreen, bool screenFollows);
    void followPagesWithLayers();
    void cutConnections();
    // Steps 1, 3 and 4: what needs nothing of the family.
    void release();

    SpecPan *m_panel = nullptr;
    specGraphWidget *m_graph = nullptr;
    live::LiveLayers *m_layers = nullptr;
    bool m_layers_switch_streams = false;
    TwentyHzLine m_twenty_hz = TwentyHzLine::StandardOutput;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace tabs

#endif
