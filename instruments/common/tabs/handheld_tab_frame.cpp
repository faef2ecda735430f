/*
 * Manages the spectrum panel, its live layers and the page tabs of a device tab, and passes
 * incoming measurements on to the layers. Panel and layers are created together and live until
 * release(), after which the spectrum, total and pulse handlers ignore their data. Signal
 * connections handed to the frame are held in a list so that teardown can cut them before anything
 * is deleted.
 */
#include "instruments/common/tabs/handheld_tab_frame.h"

#include "device/spectrum.h"
#include "instruments/common/live/screen.h"
#include "spectrum/specpan.h"

#include <QDebug>
#include <QSplitter>

#include <cstdio>

using live::LiveLayers;
using live::LiveScreenPage;

namespace tabs {

HandheldTabFrame::HandheldTabFrame(std::shared_ptr<P3Protocol> p3protocol) : P3BaseDeviceUI(std::move(p3protocol)) {}

HandheldTabFrame::~HandheldTabFrame()
{
    // Done already by the family's tearDown(); the settings cannot be written from
    // here, where the tab no longer knows its model.
    release();
}

void HandheldTabFrame::tearDown()
{
    // Held connections go first so that their signals no longer arrive during teardown; settings
    // are written while panel and layers still exist.
    cutConnections();
    writeSettings();
    release();
}

void HandheldTabFrame::cutConnections()
{
    // Clearing the list lets release() call this again after tearDown() without effect.
    for (const QMetaObject::Connection &c : m_connections) disconnect(c);
    m_connections.clear();
}

void HandheldTabFrame::release()
{
    cutConnections();
    // The layers work on the panel's graph, so they go before the panel. Nulling the pointers
    // makes a second release() harmless.
    delete m_layers;
    m_layers = nullptr;
    delete m_panel;
    m_panel = nullptr;
    m_graph = nullptr;
}

SpecPan *HandheldTabFrame::newSpectrumPanel()
{
    m_panel = new SpecPan(nullptr, 1, 1024, QString(), false, 2, true);
    // Borrowed from the panel, hence release() only nulls it.
    m_graph = m_panel->graph;
    return m_panel;
}

void HandheldTabFrame::placeSpectrumPanel() { ui->splitter->addWidget(m_panel); }

void HandheldTabFrame::addLiveLayers(const LiveLayers::Actions &actions, LiveLayers::LayerSet set,
                                     const QVector<int> &layerOf)
{
    SpecPan *panel = newSpectrumPanel();
    LiveLayers::addLayers(*panel, set);
    m_layers = new LiveLayers(panel->graph, actions, LiveLayers::NewestFirst, this);
    m_layers->follow(panel, layerOf);
    // Kept for followPagesWithLayers(), which does not receive the actions.
    m_layers_switch_streams = bool(actions.setEventFilter);
    placeSpectrumPanel();
}

void HandheldTabFrame::addPageTabs(QWidget *storedData, LiveScreenPage *liveScreen, bool screenFollows)
{
    ui->tab_widget->addTab(storedData, tr("Stored data"));
    // Without a live screen, only the stored data page is added.
    if (!liveScreen) return;
    ui->tab_widget->addTab(liveScreen, tr("Live screen"));
    if (screenFollows)
        holdConnections(
            {connect(ui->tab_widget, &QTabWidget::currentChanged, liveScreen, &LiveScreenPage::tabPageChanged)});
}

void HandheldTabFrame::followPagesWithLayers()
{
    // (Not held: it goes with the layers, in their step.)
    if (m_layers && m_layers_switch_streams)
        connect(ui->tab_widget, &QTabWidget::currentChanged, m_layers, &LiveLayers::stopStreams);
}

void HandheldTabFrame::holdConnections(const QList<QMetaObject::Connection> &connections)
{
    m_connections += connections;
}

void HandheldTabFrame::singleSpectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!m_graph || !m_layers || !spectrum) return;
    m_layers->show(LiveLayers::Single, *spectrum);
}

void HandheldTabFrame::totalData(std::shared_ptr<P12_total_data> total)
{
    if (!m_graph || !m_layers || !total) return;
    m_layers->addTotals(total->counter1, total->counter2, total->counter3);
}

void HandheldTabFrame::pulseData(std::shared_ptr<P12_pulse_data> pulses)
{
    if (!m_graph || !m_layers || !pulses) return;
    // Only the first n samples are copied: n = 3 takes samples[0] to samples[2].
    const int n = P12_pulse_count(*pulses);
    m_layers->showPulses(QVector<int>(pulses->samples, pulses->samples + n));
}

void HandheldTabFrame::total20HzData(int value)
{
    if (m_twenty_hz == TwentyHzLine::DebugStream) {
        qDebug() << "total 20Hz:" << value;
        return;
    }
    std::printf("total 20Hz:%d\n", value);
    // Flushed so each value appears at once even when stdout is buffered, as in a pipe.
    std::fflush(stdout);
}

} // namespace tabs
