// Every early generation is told apart by what its instrument answers to the probes
// (the serial number's first letter, or the P1 and P2 boards' own answers),
// through the real link library and TCP to the simulator, and its protocol binds.
#include "device/p16_protocol.h"
#include "device/p17_protocol.h"
#include "device/p18_protocol.h"
#include "device/p1_protocol.h"
#include "device/p2_protocol.h"
#include "device/p3_protocol.h"
#include "device/p4_protocol.h"
#include "device/p5_protocol.h"
#include "device/p7_protocol.h"
#include "device/p9_protocol.h"
#include "tests/device/device_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

struct Generation {
    const char *name;
    int type;
    std::function<std::shared_ptr<Protocol>()> make;
    int protocol_type;
};

class EarlyIdentify : public devicetest::DeviceTest, public ::testing::WithParamInterface<Generation> {};

TEST_P(EarlyIdentify, ByItsAnswer)
{
    const Generation &g = GetParam();
    orvsim::Simulator sim(orvsim::configForType(g.type));
    PXXDevice dev;
    ASSERT_TRUE(devicetest::connectDevice(dev, sim));
    EXPECT_EQ(dev.type(), g.type);
    auto p3 = std::make_shared<P3Protocol>();
    auto p = g.make();
    ASSERT_TRUE(dev.registerProtocol(p3));
    ASSERT_TRUE(dev.registerProtocol(p));
    EXPECT_TRUE(p->isBound());
    EXPECT_EQ(p->type(), g.protocol_type);
    // Those told by the serial number's first letter give it back whole; the P1 and
    // P2 boards are told by their high-voltage and version answers alone.
    if (g.type > 2) {
        EXPECT_EQ(p3->getSerial().toStdString(), orvsim::configForType(g.type).serial);
    }
}

template <class P>
std::function<std::shared_ptr<Protocol>()> make()
{
    return [] { return std::make_shared<P>(); };
}

INSTANTIATE_TEST_SUITE_P(
    Generations, EarlyIdentify,
    ::testing::Values(Generation{"P1", 1, make<P1Protocol>(), 1}, Generation{"P2", 2, make<P2Protocol>(), 2},
                      Generation{"P4", 4, make<P4Protocol>(), 4}, Generation{"P5", 5, make<P5Protocol>(), 5},
                      Generation{"P7", 6, make<P7Protocol>(), 6}, Generation{"P9", 8, make<P9Protocol>(), 8},
                      Generation{"P16", 16, make<P16Protocol>(), 16}, Generation{"P17", 17, make<P17Protocol>(), 17},
                      Generation{"P18", 18, make<P18Protocol>(), 18}),
    [](const ::testing::TestParamInfo<Generation> &i) { return std::string(i.param.name); });

} // namespace
