#ifndef ORVANE_TESTS_INSTRUMENTS_HZ8_PAGES_FIXTURE_H
#define ORVANE_TESTS_INSTRUMENTS_HZ8_PAGES_FIXTURE_H

// A simulated HZ-8 behind the real link library with both protocols of its tab (the
// common P3 one and P12) bound to the device, for driving the HZ-8 pages directly;
// their modal dialogs are answered with testsupport::ModalDriver.

#include "device/p3_protocol.h"
#include "protocols/p12_protocol.h"
#include "tests/app/modal_driver.h"
#include "tests/protocols/hh_fixture.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_hz8.h"
#include "tests/sim/sim_p12_records.h"

#include <QAbstractButton>
#include <QTest>

#include <memory>

namespace hz8pages {

// A parameter record with every field the page shows in its range and every
// reserved byte non-zero (a pattern of `seed`).
inline orvsim::Bytes paramsRecord(uint32_t seed)
{
    orvsim::Hz8Setup setup;
    setup.pattern = seed;
    orvsim::Bytes b = orvsim::hz8Params(setup);
    orvsim::putText(b, orvsim::p12::kBtGpsAddr, 32, "00:11:22:33:44:55");
    orvsim::putText(b, orvsim::p12::kDbName, 24, "responders");
    orvsim::putText(b, orvsim::p12::kDbUser, 16, "field");
    orvsim::putText(b, orvsim::p12::kDbPassword, 16, "s3cret-pass");
    orvsim::putU32(b, orvsim::p12::kCosmic, 1);
    return b;
}

class Hz8Instrument : public hhtest::Instrument<P12Protocol> {
public:
    Hz8Instrument() : hhtest::Instrument<P12Protocol>(12)
    {
        if (!hhtest::Instrument<P12Protocol>::ready()) return;
        p3 = std::make_shared<P3Protocol>();
        p3Bound = dev.registerProtocol(p3);
    }
    bool ready() const { return hhtest::Instrument<P12Protocol>::ready() && p3Bound; }

    // The parameter record the instrument answers with.
    void setParams(const orvsim::Bytes &b) { edit([&](orvsim::HandheldState &h) { h.records[8201] = b; }); }
    orvsim::Bytes params() { return state().records[8201]; }
    int count(int code) const { return int(requests(code).size()); }

    std::shared_ptr<P3Protocol> p3;
    bool p3Bound = false;
};

// The link library up, a simulated HZ-8 connected (`hz8`), and the console's
// channels as the program has them.
class Hz8PageTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        devicetest::DeviceTest::SetUp();
        hz8 = std::make_unique<Hz8Instrument>();
        ASSERT_TRUE(hz8->ready());
    }
    void TearDown() override
    {
        hz8.reset();
        devicetest::DeviceTest::TearDown();
    }
    std::unique_ptr<Hz8Instrument> hz8;
};

inline void click(QAbstractButton *b)
{
    if (b) QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace hz8pages

#endif
