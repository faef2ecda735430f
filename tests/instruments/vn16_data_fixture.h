/*
 * Builders fill simulator records with fixed values, and a parameterised fixture runs the
 * stored-data page against them. SetUp prepares the simulated store, connects the panel and takes
 * the protocols from its tab; open() then builds a separate page on those same protocols in a host
 * of its own. Records a test adds between the two are in place when the page is first entered. The
 * page probe reaches page, frame and simulator through overridden accessors, so its page helpers
 * need open() first. Teardown goes from host to panel to simulator.
 */
#ifndef ORVANE_TESTS_INSTRUMENTS_VN16_DATA_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_VN16_DATA_FIXTURE_H

// The VN-16 and VN-17 "Stored data" pages on a simulated instrument: a DevicePanel
// identifies the VN-16 (type 15) or the VN-17 (type 21), the page takes its
// protocols from the factory's tab and stands at index 1 of a tab widget wired to
// its tabSwitched, as the device tab holds its own. Every test runs once per model:
//
//     class MyTest : public vn16test::DataPage {};
//     TEST_P(MyTest, Reads) {
//         store([](orvsim::HandheldStore &s) { orvsim::vn16::addSurvey(s, 42, {}); });
//         ASSERT_TRUE(open());
//         click("btn_read_survey");
//     }
//     INSTANTIATE_TEST_SUITE_P(Models, MyTest, vn16test::kModels, vn16test::modelName);

#include "deviceui/p3base_device_ui.h"
#include "device/p3_protocol.h"
#include "instruments/common/storeddata/frame.h"
#include "instruments/vn16/vn16_data.h"
#include "instruments/vn16/vn16_device_ui.h"
#include "instruments/vn16/vn17_data.h"
#include "instruments/vn16/vn17_device_ui.h"
#include "protocols/p15_protocol.h"
#include "protocols/p24_protocol.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/instruments/stored_page_probe.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_vn16_records.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vn16test {

using orvsim::Bytes;
namespace vn16 = orvsim::vn16;

const uint32_t kT0 = 1710408413;  // 03/14/2024 09:26:53 UTC
// Caesium-137 as one number: atomic number 55 in the low byte, mass number 137 in the next (137 *
// 256 = 35072), plus bit 17 (131072), 166199 in total.
const int32_t kCs137 = 55 | (137 << 8) | (1 << 17);

using storedpagetest::ramp;

// Records with the values the tests look for.
inline vn16::Survey survey(uint32_t time, int seconds, int32_t unit = 1)
{
    vn16::Survey s;
    s.time = time;
    s.unit = unit;
    // Each column grows with i, so swapped or shifted rows show: survey(t, 3) ends with {2, 102,
    // 12, 2.5, 92}. With zero or negative seconds no row is added.
    for (int i = 0; i < seconds; ++i)
        s.seconds.push_back({uint32_t(i), uint32_t(100 + i), uint32_t(10 + i), 0.5f + float(i), 90.0f + float(i)});
    return s;
}

inline vn16::Identify identification(uint32_t time)
{
    vn16::Identify r;
    r.time = time;
    r.identifyTime = 60;
    r.flags = 3;
    r.dose = 12.5f;
    r.doseRate = 140.0f;
    r.unit = 1;
    // The two spectra get different widths, times and count ramps, so a page that shows one in
    // place of the other gives visibly wrong values.
    r.s1024.fwhm = 751;
    r.s1024.a[0] = 0.123456f;
    r.s1024.a[1] = 2.987654f;
    r.s1024.a[2] = 0.001234f;
    r.s1024.liveTime = 1500000;
    r.s1024.clockTime = 1600000;
    r.s1024.counts = ramp(1024, 3, 1);
    r.s256.fwhm = 100;
    r.s256.a[1] = 12.0f;
    r.s256.clockTime = 11;
    r.s256.liveTime = 10;
    r.s256.counts = ramp(256, 7, 2);
    // The last two numbers of each peak enclose its first, as 500 and 525 do 512.34, and 35 and 45
    // do 39.8.
    r.peaks = {{512.34f, 900.0f, 661.7f, 1234.6f, 38.4f, 7.5f, 500, 525}, {39.8f, 80.0f, 121.8f, 2210.0f, 3.0f, 12.05f, 35, 45}};
    r.nuclides = {kCs137};
    return r;
}

inline vn16::Assay assay(uint32_t time)
{
    vn16::Assay a;
    a.time = time;
    a.assayTime = 300;
    a.flags = 5;
    a.dose = 0.4f;
    a.doseRate = 95.0f;
    a.unit = 1;
    a.method = "Soil";
    // The components differ in unit and in the last field, 0 and 1, so one record covers both
    // cases.
    a.components = {{"K", "%", 1.5f, 0.25f, 0}, {"U", "ppm", 2.1f, 0.7f, 1}};
    a.s1024.fwhm = 712;
    // This is assayTime times a million (300 * 1000000), whereas s256 below carries the small
    // values 20 and 21.
    a.s1024.liveTime = 300000000;
    a.s1024.clockTime = 302000000;
    a.s1024.counts = ramp(1024, 1, 5);
    a.s256.clockTime = 21;
    a.s256.liveTime = 20;
    a.s256.counts = ramp(256, 2, 3);
    return a;
}

inline vn16::Stab stabRun(uint32_t time)
{
    vn16::Stab s;
    s.time = time;
    s.result = 0;
    s.pattern = 0x21;
    s.selected = 512.3f;
    s.found = 511.8f;
    s.hvOld = 812;
    s.hvNew = 815;
    s.gainOld = 0.9987f;
    s.gainNew = 1.0012f;
    s.linear.fwhm = 735;
    s.linear.a[0] = 1.5f;
    s.linear.a[1] = 2.9f;
    s.linear.a[2] = 0.0001f;
    s.linear.counts = ramp(1024, 2, 4);
    // The channel count is set by hand to match the 256 counts below; linear keeps its default
    // count beside 1024 values.
    s.compressed.channels = 256;
    s.compressed.fwhm = 999;
    s.compressed.counts = ramp(256, 5, 6);
    return s;
}

inline vn16::Expanded expanded()
{
    vn16::Expanded e;
    e.fwhm = 760;
    e.a[1] = 2.0f;
    // Both times exceed 2147483647, the largest signed 32-bit value, so a reader that narrows them
    // to int gets them wrong.
    e.clockTime = 3000500000ull;
    e.liveTime = 3000000000ull;
    for (int32_t c : ramp(1500, 1, 9)) e.counts.push_back(uint32_t(c));
    return e;
}

inline vn16::OneSecond oneSecond(uint32_t time, bool position)
{
    vn16::OneSecond o;
    o.time = time;
    o.rtc = time + 1;
    // A false position changes only this count, to 0; the coordinates stay filled in. Code that
    // judged by latitude or longitude instead would still find a position.
    o.satellites = position ? 7 : 0;
    o.latitude = 49.19506073f;
    o.longitude = 16.60683632f;
    o.altitude = 275.3f;
    o.linear.channels = 1000;
    o.linear.fwhm = 750;
    o.linear.liveTime = 1000000;
    o.linear.clockTime = 1000100;
    o.linear.counts = ramp(1000, 1, 1);
    // The 476 values run from 5000 to 5475, so a value tells its own index.
    for (int i = 0; i < 476; ++i) o.high.push_back(uint32_t(5000 + i));
    o.s256.channels = 256;
    o.s256.fwhm = 820;
    o.s256.liveTime = 999000;
    o.s256.clockTime = 1000000;
    o.s256.counts = ramp(256, 2, 0);
    return o;
}

inline vn16::Energy energy(uint32_t time, bool position)
{
    vn16::Energy e;
    e.time = time;
    e.rtc = time + 1;
    e.satellites = position ? 7 : 0;
    e.latitude = 49.19506073f;
    e.longitude = 16.60683632f;
    e.altitude = 275.3f;
    // The first entry is negative and the second positive, so a lost sign shows up as a wrong
    // value.
    e.entries = {{-4, 32.5f, 2}, {123, 661.657f, 0}};
    return e;
}

inline const auto kModels = ::testing::Values(15, 21);
// GoogleTest allows only letters, digits and underscores in a parameter name, hence no hyphen. Any
// value other than 15 is named VN17.
inline std::string modelName(const ::testing::TestParamInfo<int> &info)
{
    return info.param == 15 ? "VN16" : "VN17";
}

using storedpagetest::readAll;
using storedpagetest::runTool;

class DataPage : public instrumenttest::InstrumentTest,
                 public ::testing::WithParamInterface<int>,
                 protected storedpagetest::PageProbe {
protected:
    QWidget *probedPage() const override { return page; }
    orvsim::Simulator &probedSim() const override { return *sim; }
    storeddata::StoredDataFrame *probedFrame() const override { return frame; }

    void SetUp() override
    {
        instrumenttest::InstrumentTest::SetUp();
        // Settings saved by an earlier test would otherwise carry over into this one.
        QSettings().clear();
        type = GetParam();
        orvsim::Config c = orvsim::configForType(type);
        // The last four digits matter: prefix() repeats them, 4321 for the VN-17 and 4567 for the
        // VN-16.
        c.serial = vn17() ? "J7654321" : "F1234567";
        sim = std::make_unique<orvsim::Simulator>(c);
        orvsim::attachHandheld(*sim);
        // The store is set up before the panel connects, so the instrument is complete by the time
        // it is identified.
        handheld([](orvsim::HandheldState &h) {
            vn16::setupStore(h.store);
            h.records[8201] = vn16::params(0);
        });
        panel = std::make_unique<DevicePanel>();
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(paneltest::connectPanel(*panel, *sim));
        // The protocols of the family's tab; the page under test stands beside its own.
        if (auto *t = qobject_cast<VN16DeviceUI *>(panel->deviceUI())) {
            p3 = t->p3Protocol();
            p15 = t->p15Protocol();
        }
        if (auto *t = qobject_cast<VN17DeviceUI *>(panel->deviceUI())) {
            p3 = t->p3Protocol();
            p24 = t->p24Protocol();
        }
        // Each model needs p3 and its own second protocol, p24 for type 21 or p15 for type 15. If
        // neither cast above matched, the pointers are still null and the test stops here. The
        // bool() casts give the two different pointer types a common one.
        ASSERT_TRUE(p3 && (vn17() ? bool(p24) : bool(p15)));
    }
    void TearDown() override
    {
        // The host goes first because it owns the page, which works on protocols of the panel's
        // tab; the simulator goes last, after its users. From here on page and frame must not be
        // used.
        host.reset();
        panel.reset();
        sim.reset();
        instrumenttest::InstrumentTest::TearDown();
    }

    bool vn17() const { return type == 21; }
    // Fixed text built on the serials given in SetUp; a later call to serial() does not change it.
    QString prefix() const { return vn17() ? QStringLiteral("vn17_4321") : QStringLiteral("vn16_4567"); }

    // The serial number the instrument answers from now on.
    void serial(const std::string &s)
    {
        orvsim::useWrittenSerial(*sim);
        sim->withInstrument([&](orvsim::Instrument &in) {
            orvsim::p3State(in).serial_set = true;
            orvsim::p3State(in).serial = s;
        });
    }

    // Builds the page and enters its tab.
    bool open()
    {
        // The label takes index 0 and becomes current at once. Were the page added first, it would
        // be current before the connection exists, and selecting it later would emit no
        // currentChanged.
        host = std::make_unique<QTabWidget>();
        host->addTab(new QLabel(QStringLiteral("Commands")), QStringLiteral("Commands"));
        if (vn17()) {
            auto *v = new VN17Data(p3, p24);
            page = v;
            frame = v->frame();
            host->addTab(v, QStringLiteral("Stored data"));
            QObject::connect(host.get(), &QTabWidget::currentChanged, v, &VN17Data::tabSwitched);
        } else {
            auto *v = new VN16Data(p3, p15);
            page = v;
            frame = v->frame();
            host->addTab(v, QStringLiteral("Stored data"));
            QObject::connect(host.get(), &QTabWidget::currentChanged, v, &VN16Data::tabSwitched);
        }
        host->resize(1100, 760);
        host->show();
        // Moving from 0 to 1 emits currentChanged, which calls the page's tabSwitched just as a
        // user's click on the tab would.
        host->setCurrentIndex(1);
        // A widget counts as visible only if its parents are shown too, so this needs both show()
        // and the tab change above.
        return page->isVisible();
    }

    // A slot of the page by name (the ones with no argument).
    bool invoke(const char *slot) { return QMetaObject::invokeMethod(page, slot); }

    // SetUp replaces this default with the test parameter before anything reads it.
    int type = 15;
    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<DevicePanel> panel;
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P15Protocol> p15;
    std::shared_ptr<P24Protocol> p24;
    std::unique_ptr<QTabWidget> host;
    // Both pointers are null until open() and do not own their objects: addTab() hands the page to
    // the host, which deletes it.
    QWidget *page = nullptr;
    storeddata::StoredDataFrame *frame = nullptr;
};

} // namespace vn16test

#endif
