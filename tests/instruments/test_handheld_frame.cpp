// The handheld tabs built in HandheldTabFrame go in its order, whichever way
// their panel ends (closed, or its line dropped and the shell deleting it): the
// split is stored with the spectrum panel still one of its panes, so the next
// tab of the model opens with the split the operator left. And once a tab's
// teardown has begun, nothing of its instrument reaches it and it asks nothing of
// the instrument, however the instrument goes on streaming.
#include "instruments/common/live/layers.h"
#include "instruments/common/tabs/handheld_tab_frame.h"
#include "spectrum/specpan.h"
#include "tests/app/panel_fixture.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_pl2.h"
#include "tests/sim/sim_vn16_records.h"
#include "tests/support/progress_wait.h"
#include "tests/support/qt_test_env.h"

#include "app/device_panel.h"
#include "device/protocol.h"
#include "device/pxx_device.h"
#include "instruments/register_tabs.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

using tabs::HandheldTabFrame;

namespace {

// The device types whose tab is built in the frame, with their model's name.
const struct FrameCase {
    int type;
    const char *model;
} kFrameCases[] = {{12, "HZ-8"}, {23, "VN-8 Mk2"}, {11, "PL-2"}, {15, "VN-16"}, {21, "VN-17"}};

enum class End { Closed, LineDropped };

void PrintTo(const FrameCase &c, std::ostream *os) { *os << c.model << " (type " << c.type << ")"; }
void PrintTo(End e, std::ostream *os) { *os << (e == End::Closed ? "closed" : "line dropped"); }

// The registered tabs on a panel, with settings of the test's own.
class FramePanelTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        paneltest::PanelTest::SetUp();
        testsupport::clearSettings();
        registerInstrumentTabs();
    }
    void TearDown() override
    {
        testsupport::clearSettings();
        paneltest::PanelTest::TearDown();
    }
};

class HandheldFrame : public FramePanelTest, public ::testing::WithParamInterface<std::tuple<FrameCase, End>> {
protected:
    static HandheldTabFrame *frameOf(const paneltest::Session &s) { return qobject_cast<HandheldTabFrame *>(s.tab()); }
    static QSplitter *splitterOf(const paneltest::Session &s) { return frameOf(s)->form()->splitter; }
};

TEST_P(HandheldFrame, TheSplitIsStoredWithTheSpectrumPanelInIt)
{
    const FrameCase c = std::get<0>(GetParam());
    const End end = std::get<1>(GetParam());
    const QString key = QString::fromLatin1(c.model) + QStringLiteral(" panel/splitter");

    QList<int> left;
    {
        paneltest::Session s(c.type);
        ASSERT_TRUE(paneltest::connectPanel(*s.panel, s.sim));
        HandheldTabFrame *tab = frameOf(s);
        ASSERT_NE(tab, nullptr) << "type " << c.type << " is not built in the frame";
        ASSERT_EQ(tab->devClass(), QString::fromLatin1(c.model));
        QSplitter *splitter = splitterOf(s);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.host));
        paneltest::drain();
        ASSERT_EQ(splitter->count(), 2);
        ASSERT_EQ(splitter->indexOf(tab->spectrumPanel()), 1);
        // A split the tab would not choose itself: the commands wider (they stand
        // at their least width), as far as the spectrum panel allows.
        const QList<int> before = splitter->sizes();
        splitter->setSizes({before[0] + 20, before[1] - 20});
        left = splitter->sizes();
        ASSERT_NE(left, before);
        EXPECT_FALSE(QSettings().contains(key));

        if (end == End::Closed) {
            delete s.panel.data();
        } else {
            s.sim.dropLine();
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.panel.isNull(); }, 5000)) << "the shell keeps the panel";
        }
        ASSERT_TRUE(QSettings().contains(key));
    }

    paneltest::Session next(c.type);
    ASSERT_TRUE(paneltest::connectPanel(*next.panel, next.sim));
    ASSERT_NE(frameOf(next), nullptr);
    paneltest::drain();
    EXPECT_EQ(splitterOf(next)->sizes(), left);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<FrameCase, End>> &info)
{
    std::string name = std::get<0>(info.param).model;
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name + (std::get<1>(info.param) == End::Closed ? "_closed" : "_line_dropped");
}

// ---- Teardown with the instrument still streaming ----

typedef std::vector<std::pair<uint16_t, orvsim::Bytes>> Events;

orvsim::Bytes spectrumEvent(int kind, bool complete)
{
    orvsim::Hz8Spectrum s;
    s.kind = kind;
    s.act = s.total = complete ? 300 : 0;
    return orvsim::hz8SpectrumEvent(s);
}

// Every live event the tab's protocol carries: single spectra, and accumulated,
// assay and identification spectra that complete their measurement (a tab that
// took one would stop the measurement on the instrument), total counts, pulses
// and the status.
Events liveEvents(int type)
{
    if (type == 11) {
        orvsim::Pl2Spectrum single;
        return {{10002, orvsim::pl2SpectrumEvent(single)},
                {10008, orvsim::pl2SpectrumEvent(single)},
                {10005, orvsim::pl2TotalEvent(5, 6, 7)},
                {10006, orvsim::pl2PulseEvent({1, 2, 3})}};
    }
    Events e{{10002, spectrumEvent(1, false)},
             {10002, spectrumEvent(4, true)},
             {10002, spectrumEvent(3, true)},
             {10002, spectrumEvent(6, true)}};
    if (type == 15 || type == 21) {
        e.push_back({10005, orvsim::vn16::totalEvent(5, 6)});
        e.push_back({10007, orvsim::vn16::status(orvsim::vn16::Status())});
    } else {
        e.push_back({10005, orvsim::hz8TotalEvent(5, 6, 7)});
        e.push_back({10006, orvsim::hz8PulseEvent({1, 2, 3})});
        e.push_back({10007, orvsim::hz8Status(true, 1)});
    }
    return e;
}

// The instrument's events as its device object hands them to the protocols.
class DeviceEvents : public QObject {
public:
    explicit DeviceEvents(QObject *device) { device->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == PXXDeviceEvent::EventType) ++count;
        return QObject::eventFilter(watched, event);
    }
};

class HandheldTeardown : public FramePanelTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    // Pushes the events and lets them run until the device has handed on every one
    // (events run inside the teardown as a wait inside it would run them).
    bool pushAndRun(orvsim::Simulator &sim, DeviceEvents &seen, const Events &events)
    {
        const int before = seen.count;
        for (const auto &e : events) sim.pushEvent(e.first, e.second);
        // However long the events take to run, only a stall ends the wait.
        long long last = seen.count;
        QDeadlineTimer stall(testsupport::kStallMs);
        while (seen.count < before + int(events.size())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (seen.count != last) {
                last = seen.count;
                stall.setRemainingTime(testsupport::kStallMs);
            } else if (stall.hasExpired()) {
                break;
            }
        }
        return seen.count >= before + int(events.size());
    }
};

// The tab is deleted while its line is up and the instrument streams. From the
// moment it begins to go, at each step the test sees (the live layers going, the
// spectrum panel going, the tab itself going) and after it, the instrument pushes
// every live event and the events run: no protocol of the device is connected to
// the tab any more, and no request reaches the instrument.
TEST_P(HandheldTeardown, NothingOfTheInstrumentReachesATabThatGoes)
{
    const FrameCase c = GetParam();
    orvsim::Simulator sim(orvsim::configForType(c.type));
    PXXDevice device;
    ASSERT_TRUE(devicetest::connectDevice(device, sim));
    DeviceEvents seen(&device);
    QWidget host;
    host.resize(1280, 720);
    auto *layout = new QVBoxLayout(&host);
    DevicePanel unused; // what createUI is handed; these tabs take nothing of it
    DeviceUI *ui = DeviceUI::match(device);
    ASSERT_NE(ui, nullptr);
    QPointer<HandheldTabFrame> tab = qobject_cast<HandheldTabFrame *>(ui);
    ASSERT_NE(tab, nullptr) << "type " << c.type << " is not built in the frame";
    ui->setParent(&host);
    ui->createUI(unused);
    ui->postCreateUI(unused);
    layout->addWidget(ui);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(300); // the tab's first reads
    ASSERT_TRUE(pushAndRun(sim, seen, liveEvents(c.type))) << "the events do not reach the device";
    paneltest::drain();
    QTest::qWait(200);

    // What reaches the tab from the protocols, at a step of the teardown: cut
    // there, so that the events the step runs cannot reach a tab half gone.
    std::vector<std::string> reached;
    auto look = [&](const char *step) {
        for (const std::shared_ptr<Protocol> &p : device.protocols())
            if (QObject::disconnect(p.get(), nullptr, ui, nullptr))
                reached.push_back(std::string(step) + ": " + p->metaObject()->className());
        if (!pushAndRun(sim, seen, liveEvents(c.type))) reached.push_back(std::string(step) + ": the events stalled");
    };
    if (live::LiveLayers *layers = tab->liveLayers())
        QObject::connect(layers, &QObject::destroyed, [&] { look("as the live layers go"); });
    QTabWidget *pages = tab->form()->tab_widget;
    QObject::connect(tab->spectrumPanel(), &QObject::destroyed, [&] {
        look("as the spectrum panel goes");
        // A queued call that changes the page runs there too: the layers, which
        // switch the streams off at a change of page, must be gone by then.
        const int was = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) pages->setCurrentIndex(i);
        pages->setCurrentIndex(was);
    });
    QObject::connect(ui, &QObject::destroyed, [&] { look("as the tab goes"); });

    const int requests = sim.requestCount();
    delete ui;
    ASSERT_TRUE(tab.isNull());
    EXPECT_TRUE(pushAndRun(sim, seen, liveEvents(c.type)));
    QTest::qWait(200);
    EXPECT_TRUE(reached.empty()) << "still connected to the tab " << ::testing::PrintToString(reached);
    EXPECT_EQ(sim.requestCount(), requests) << "requests reached the instrument once the tab began to go";
    std::vector<int> codes;
    const std::vector<orvsim::Request> all = sim.requests();
    for (size_t i = size_t(requests); i < all.size(); ++i) codes.push_back(all[i].code);
    EXPECT_TRUE(codes.empty()) << ::testing::PrintToString(codes);
}

INSTANTIATE_TEST_SUITE_P(Tabs, HandheldTeardown, ::testing::ValuesIn(kFrameCases),
                         [](const ::testing::TestParamInfo<FrameCase> &info) {
                             std::string name = info.param.model;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

INSTANTIATE_TEST_SUITE_P(Tabs, HandheldFrame,
                         ::testing::Combine(::testing::ValuesIn(kFrameCases),
                                            ::testing::Values(End::Closed, End::LineDropped)),
                         caseName);

} // namespace
