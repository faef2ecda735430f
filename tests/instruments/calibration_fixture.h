#ifndef ORVANE_TESTS_INSTRUMENTS_CALIBRATION_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_CALIBRATION_FIXTURE_H

// The families' stabilisation dialogs and linearisation wizards straight on
// their protocols, against a simulated instrument (no tab):
//
//     class Bw21Stab : public caltest::CalibrationTest {};
//     TEST_F(Bw21Stab, Steers) {
//         ASSERT_TRUE(connect(1, [](orvsim::Instrument &in) { ... }));
//         auto p1 = protocol<P1Protocol>();
//         caltest::Probe<BW21StabDialog> d(nullptr, graph(), p1, 31);
//         const size_t from = mark();
//         EXPECT_EQ(d.calibrate(55.17f, 60.0f), 1);
//         EXPECT_EQ(codesSince(from), (std::vector<int>{1108}));
//     }
//
// Link with orvane_instruments, orvane_app and orvane_sim, as a QT test.

#include "device/pxx_device.h"
#include "spectrum/spec_graph.h"
#include "tests/app/log_capture.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_records.h"
#include "tests/sim/sim_requests.h"
#include "tests/support/qt_test_env.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace caltest {

// A dialog with its instrument-facing operations in reach.
template <class D>
class Probe : public D {
public:
    using D::calibrateDevice;
    using D::D;
    using D::getDeviceSpectrumParams;
    using D::startMeasure;
    using D::stopMeasure;

    // Chooses the stabilisation type by its radio button.
    void choose(int type)
    {
        const struct {
            int type;
            const char *radio;
        } radios[] = {{1, "cs137_stab"},
                      {2, "cs137_2pt_stab"},
                      {4, "cs137_am241_stab"},
                      {8, "co60_stab"},
                      {16, "natural_bg_stab"}};
        for (const auto &r : radios)
            if (r.type == type) this->template findChild<QRadioButton *>(r.radio)->setChecked(true);
    }
    int calibrate(float x1, float x2, float x3 = 0, float x4 = 0, float x5 = 7.5f)
    {
        return calibrateDevice(x1, x2, x3, x4, x5);
    }
    void next() { this->template findChild<QPushButton *>("next_button_1")->click(); }
};

class CalibrationTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        devicetest::DeviceTest::SetUp();
        testsupport::clearSettings();
        // After the base's reset of the logger, which drops any redirect.
        log = std::make_unique<testsupport::LogCapture>();
    }
    void TearDown() override
    {
        dev.reset();
        sim.reset();
        log.reset();
        devicetest::DeviceTest::TearDown();
    }

    // A simulated instrument of the device type, prepared by `setup`, and the device on it.
    bool connect(int type, const std::function<void(orvsim::Instrument &)> &setup = {})
    {
        sim = std::make_unique<orvsim::Simulator>(orvsim::configForType(type));
        if (setup) sim->withInstrument(setup);
        dev = std::make_unique<PXXDevice>();
        return devicetest::connectDevice(*dev, *sim);
    }
    template <class P>
    std::shared_ptr<P> protocol()
    {
        auto p = std::make_shared<P>();
        EXPECT_TRUE(dev->registerProtocol(p));
        return p;
    }
    void edit(const std::function<void(orvsim::Instrument &)> &fn) { sim->withInstrument(fn); }
    template <class R>
    R records()
    {
        return orvsim::stateCopy<R>(*sim);
    }

    size_t mark() const { return sim->requests().size(); }
    std::vector<orvsim::Request> requestsSince(size_t from, int code = -1) const
    {
        return orvsim::requestsSince(*sim, from, code);
    }
    std::vector<int> codesSince(size_t from) const { return orvsim::codesSince(*sim, from); }
    QStringList mainLines() const { return log->lines("MAIN"); }
    QStringList deviceLines() const { return log->lines("DEVICES"); }

    specGraphWidget &graph() { return *m_graph; }

    std::unique_ptr<orvsim::Simulator> sim;
    std::unique_ptr<PXXDevice> dev;
    std::unique_ptr<testsupport::LogCapture> log;

private:
    std::unique_ptr<specGraphWidget> m_graph = std::make_unique<specGraphWidget>(nullptr, 0, 1024, false, false);
};

} // namespace caltest

#endif
