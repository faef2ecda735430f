#ifndef ORVANE_TESTS_INSTRUMENTS_VN19BG_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_VN19BG_FIXTURE_H

// A simulated VN-19BG (device type 20, serial G1234567) behind a DevicePanel: the
// factory's VN19BGDeviceUI with its "Stored data" page, the panel shown.
//
//     class MyTest : public vn19bgtest::Vn19bgTest {};
//     TEST_F(MyTest, Reads) {
//         ASSERT_TRUE(open([](orvsim::HandheldState &h) { orvsim::vn19bg::addLog(h.store, 7, {}); }));
//         showData("tab_logs");
//         click("btn_read_logs");
//     }

#include "instruments/common/storeddata/frame.h"
#include "instruments/vn19bg/vn19bg_data.h"
#include "instruments/vn19bg/vn19bg_device_ui.h"
#include "tests/app/log_capture.h"
#include "tests/app/modal_driver.h"
#include "tests/instruments/instrument_fixture.h"
#include "tests/instruments/stored_page_probe.h"
#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_vn19bg_records.h"

#include "app/device_panel.h"

#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vn19bgtest {

using orvsim::Bytes;
namespace vn19bg = orvsim::vn19bg;

const int64_t kT0 = 1710408413250; // 2024-03-14 09:26:53.250 UTC

inline std::vector<uint16_t> ramp(int n, int step, int offset)
{
    std::vector<uint16_t> v(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) v[size_t(i)] = uint16_t(i * step + offset);
    return v;
}

// A survey record with the values the tests look for; detector k's dose rate is
// rate + k nGy/h and its counts a ramp of step k + 1.
inline vn19bg::Survey survey(int64_t time, float rate = 80.0f, bool position = true)
{
    vn19bg::Survey s;
    s.flags = 5;
    s.time = time;
    s.beta = 0.125f;
    for (int k = 0; k < 5; ++k) {
        vn19bg::Detector &d = s.detectors[size_t(k)];
        d.fwhm = k == 0 ? 250.0f : 7.5f + float(k);
        d.clock = uint32_t(60000 + k);
        d.live = uint32_t(59000 + k);
        d.doseRate = rate + float(k);
        d.unit = 0;
        d.counts = ramp(1024, k + 1, 10 * k);
    }
    if (position) {
        s.satellites = 7;
        s.latitude = 49.5f;
        s.longitude = -16.25f;
        s.altitude = 275.3f;
    }
    return s;
}

inline vn19bg::Stab stabRun(int64_t time, uint32_t detector = 2)
{
    vn19bg::Stab s;
    s.time = time;
    s.detector = detector;
    s.result = -10;
    s.pattern = 0x021;
    s.selected = 512.34f;
    s.found = 511.86f;
    s.hvOld = 812;
    s.hvNew = 815;
    s.gainOld = 0.99871f;
    s.gainNew = 1.00125f;
    s.fwhm = 735;
    s.clock = 120000;
    s.live = 118000;
    s.linear = ramp(1500, 1, 3);
    s.compressed = ramp(375, 2, 5);
    return s;
}

class Vn19bgTest : public instrumenttest::TabTest<VN19BGDeviceUI>, protected storedpagetest::PageProbe {
protected:
    using storedpagetest::PageProbe::click;
    using instrumenttest::TabTest<VN19BGDeviceUI>::click;

    QWidget *probedPage() const override { return page; }
    orvsim::Simulator &probedSim() const override { return *sim; }
    storeddata::StoredDataFrame *probedFrame() const override { return page->frame(); }
    int prepareCode() const override { return 8211; }

    void SetUp() override
    {
        instrumenttest::TabTest<VN19BGDeviceUI>::SetUp();
        QSettings().clear();
        log = std::make_unique<testsupport::LogCapture>();
    }
    void TearDown() override
    {
        log.reset();
        instrumenttest::TabTest<VN19BGDeviceUI>::TearDown();
    }

    // Connects the panel to an instrument prepared by `setup` (after the store's
    // deletion map, the versions and the memory usage are in place) and shows it.
    bool open(const std::function<void(orvsim::HandheldState &)> &setup = {}, const std::string &serial = "G1234567")
    {
        orvsim::Config c = orvsim::configForType(20);
        c.serial = serial;
        const bool ok = openTab(
            c,
            [&](orvsim::Instrument &in) {
                orvsim::HandheldState &h = orvsim::handheldState(in);
                vn19bg::setupStore(h.store);
                h.records[8221] = vn19bg::versions("1.07");
                h.records[8201] = vn19bg::params(vn19bg::Params());
                if (setup) setup(h);
            },
            [](orvsim::Simulator &s) { orvsim::attachHandheld(s); });
        if (!ok) return false;
        page = tab->storedData();
        panel->resize(1200, 800);
        panel->show();
        return page && QTest::qWaitForWindowExposed(panel.get());
    }
    // Enters the "Stored data" page and its sub-tab.
    void showData(const char *subTab)
    {
        tab->form()->tab_widget->setCurrentWidget(page);
        showTab(subTab);
    }
    QStringList devices() const { return log->lines("DEVICES"); }

    VN19BGData *page = nullptr;
    std::unique_ptr<testsupport::LogCapture> log;
};

} // namespace vn19bgtest

#endif
