// The ORV-485 bus adaptor end to end: identification, the probe state from its
// status-information events, and the inherited device-file methods.
#include "device/p19_protocol.h"
#include "device/p3_protocol.h"
#include "device/spectrum.h"
#include "device/pxx_device.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_files.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using devicetest::connectDevice;
using devicetest::waitFor;

namespace {

// Tests P19Protocol on a simulated device of type 72. Status events carry a state word that the
// protocol reduces to connected or not, and SetUp records each change it signals. The tests push a
// series of states and compare the recorded changes as a whole. Identification and the file
// methods are checked on the same connection.
class P19Test : public devicetest::ProtocolTest<P19Protocol, 72> {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp ends this one too, before proto_ is used for the
        // connection.
        ASSERT_NO_FATAL_FAILURE(ProtocolTest::SetUp());
        QObject::connect(proto_.get(), &P19Protocol::probeConnectionChanged,
                         [this](bool on) { changes_.push_back(on); });
    }
    void event(uint32_t state) { sim_->pushEvent(P8_EVENT_STATUS_INFO, orvsim::statusInfo(state)); }
    // Waits for `n` changes; events arrive in order, so one that should not have
    // signalled would show up before the last.
    bool changes(size_t n) { return waitFor([&] { return changes_.size() >= n; }); }

    // The signalled connection states in order of arrival, not the raw state words.
    std::vector<bool> changes_;
};

TEST_F(P19Test, IdentifiesAsTheBusAdaptor)
{
    EXPECT_EQ(dev_->type(), 72);
    EXPECT_EQ(proto_->type(), 72);
    EXPECT_EQ(proto_->getModelName(3), "ORV-485");
    auto p3 = std::make_shared<P3Protocol>();
    ASSERT_TRUE(dev_->registerProtocol(p3));
    // A second protocol registered on the same device reads the serial.
    EXPECT_EQ(p3->getSerial(), "ORV-485C");
    EXPECT_FALSE(proto_->probeConnected());
}

TEST_F(P19Test, ReportsAProbeConnectingAndDisconnectingOnlyOnChanges)
{
    // The states 0, 5, 5, 0, 7 mean off, on, on, off, on. Starting from off, that leaves three
    // changes: on, off, on. Any of the non-zero values used here counts as connected.
    event(0);  // the state it already holds
    event(5);
    event(5);
    event(0);
    event(7);
    ASSERT_TRUE(changes(3));
    EXPECT_EQ(changes_, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(proto_->probeConnected());
}

TEST_F(P19Test, AShortEventIsDropped)
{
    // If this were taken as a connected state, the following 0 would signal a disconnection and
    // the list would have extra entries.
    sim_->pushEvent(P8_EVENT_STATUS_INFO, orvsim::Bytes{1, 0, 0, 0});  // no state word
    event(0);
    event(1);
    ASSERT_TRUE(changes(1));
    EXPECT_EQ(changes_, (std::vector<bool>{true}));
}

TEST_F(P19Test, OtherRecordsAreNotItsOwn)
{
    QVariant other = QVariant::fromValue(std::make_shared<Spectrum>(4));
    // receiveData is called directly, so the empty list can be checked without waiting.
    EXPECT_FALSE(proto_->receiveData(other));
    EXPECT_FALSE(proto_->probeConnected());
    EXPECT_TRUE(changes_.empty());
}

TEST_F(P19Test, CarriesTheDeviceFileMethods)
{
    // The file is placed straight into the simulator, so the read is tested independently of
    // fileWrite. The write below is likewise checked in the simulator and not by reading back.
    sim_->withInstrument([](orvsim::Instrument &in) { orvsim::deviceFiles(in).files["etc/x"] = {4, 5, 6}; });
    unsigned char b[3] = {0};
    ASSERT_TRUE(proto_->fileRead("etc/x", b, 3, 0, 0, 0, 65535));
    EXPECT_EQ(b[2], 6);
    const unsigned char w[2] = {7, 8};
    ASSERT_TRUE(proto_->fileWrite("etc/y", w, 2, 0, 0, 65535));
    sim_->withInstrument(
        [](orvsim::Instrument &in) { EXPECT_EQ(orvsim::deviceFiles(in).files["etc/y"], (orvsim::Bytes{7, 8})); });
}

} // namespace
