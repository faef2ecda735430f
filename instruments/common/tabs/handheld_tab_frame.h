#ifndef ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_TAB_FRAME_H
#define ORVANE_INSTRUMENTS_COMMON_TABS_HANDHELD_TAB_FRAME_H

// The frame the handheld gamma tabs (HZ-8, VN-8 Mk2, PL-2, VN-16 and VN-17) are
// built in: the spectrum panel after the commands, its live layers, the
// "Stored data" and "Live screen" pages, the protocol's live signals and the
// order the tab goes in. A family keeps its commands, summary and records:
//
//     ui->setupUi(this);
//     ... the commands
//     addLiveLayers(actions);
//     addPages(m_data, &HZ8Data::tabSwitched, m_live_screen, true);
//     finishForm(false);
//     holdConnections({connect(p, &P12Protocol::spectrumData, this, &HZ8DeviceUI::singleSpectrumData), ...});
//
//     HZ8DeviceUI::~HZ8DeviceUI() { tearDown(); }
//
// The tab goes in this order (tearDown, first in the family's destructor, while
// devClass() still answers for the family):
//   1. the protocol's live signals are cut, so nothing of the instrument reaches a
//      tab going away (its line may just have dropped);
//   2. the split is stored, with the spectrum panel still one of its panes;
//   3. the live layers go, so the panel's end switches no stream on an instrument
//      that may be gone;
//   4. the spectrum panel goes while the tab is still whole, not with the form.
// The family's own members (the dialogs it holds) go after, then the form.

#include "app/device_panel.h"
#include "deviceui/p3base_device_ui.h"
#include "instruments/common/live/layers.h"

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
        if (entered) connect(ui->tab_widget, &QTabWidget::currentChanged, storedData, entered);
        followPagesWithLayers();
    }

    // The protocol's live signals the tab follows; cut first when it goes.
    void holdConnections(const QList<QMetaObject::Connection> &connections);

    // The steps above; the first call in each family's destructor.
    void tearDown();

protected slots:
    // A spectrum of the single stream, in its layer.
    void singleSpectrumData(std::shared_ptr<Spectrum> spectrum);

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
    QList<QMetaObject::Connection> m_connections;
};

} // namespace tabs

#endif
