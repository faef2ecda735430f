// The HZ-4 end to end: P7Protocol and P7Spectrum through the link library and TCP to
// the simulator.
#include "device/p7_protocol.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_p7.h"

#include <gtest/gtest.h>

using earlytest::Bytes;
using earlytest::at;
using earlytest::Marked;
using orvsim::P7Records;
using orvsim::cat;
using orvsim::le32;

namespace {

// Drives P7Protocol over TCP against a simulated instrument and compares three things: the
// requests that leave, the records that come back and the spectra that are signalled. SetUp starts
// the simulator, and each test then calls proto or the P7_ functions on the same connection.
// Expected values come mostly from the simulator's own records, fetched by records<P7Records>()
// and changed by edit or by the commands themselves. A copy taken before a write is therefore the
// reference for what the write may change. Faults added to sim cut, refuse or silence replies, to
// show what the caller's outputs hold afterwards.
class P7Test : public earlytest::GenerationTest<P7Protocol> {
protected:
    void SetUp() override
    {
        earlytest::GenerationTest<P7Protocol>::SetUp();
        start(6);
    }
};

TEST_F(P7Test, CommandsSendTheirBytes)
{
    P7_status st;
    P7_params params;
    // The fill makes the outgoing payload predictable: 62 bytes of 0x33 must leave although the
    // struct is larger. The set rows stand before the get rows, which pass the same structs as
    // outputs.
    std::memset(&params, 0x33, sizeof params);
    P7_params_mca mca;
    std::memset(&mca, 0x44, sizeof mca);
    P7_meas_entry entry;
    int count = 0, base = 0;
    unsigned int wp = 0;
    // Each row gives a call and the requests it must cause. An empty payload means the command
    // carries no data; a log entry is asked for by two 32-bit words, its index and then the base.
    earlytest::checkCommands(
        *this,
        {
            {"start", [&] { return proto->startMeas(); }, {{8306, 1000, {1}}}},
            {"stop", [&] { return proto->stopMeas(); }, {{8306, 1000, {0}}}},
            {"status", [&] { return proto->getStatus(st); }, {{8303, 1000, {}}}},
            {"set params: 62 bytes", [&] { return proto->setParams(params); }, {{8302, 1000, Bytes(62, 0x33)}}},
            {"params", [&] { return proto->getParams(params); }, {{8301, 1000, {}}}},
            {"set mca: 12 bytes", [&] { return proto->setParamsMca(mca); }, {{8305, 1000, Bytes(12, 0x44)}}},
            {"mca", [&] { return proto->getParamsMca(mca); }, {{8304, 1000, {}}}},
            {"count", [&] { return proto->getMeasLogNumEntries(count, base); }, {{8309, 3000, {}}}},
            {"entry", [&] { return proto->getMeasLogEntry(2, 4321, entry); }, {{8310, 1000, cat({le32(2), le32(4321)})}}},
            {"wp", [&] { return proto->getWP(wp); }, {{8313, 1000, {}}}},
            {"set wp", [&] { return proto->setWP(0); }, {{8314, 1000, le32(0)}}},
            {"clear", [&] { return proto->clearLogs(3); }, {{8308, 30000, le32(3)}}},
        });
    EXPECT_EQ(P7Protocol::getModelName(99), "HZ-4");

    // The display image and named records have no method; the command set sends them.
    P7_screen screen;
    // The free functions take the connection id from proto, so they use the link the protocol
    // object already holds.
    EXPECT_EQ(P7_get_screen(proto->connId(), &screen, 1), 0);
    EXPECT_EQ(Bytes(screen.data, screen.data + sizeof screen.data), records<P7Records>().replies[8311]);
    auto got = sent([&] { EXPECT_EQ(P7_create_record(proto->connId(), "SURVEY1234", 1), 0); });
    ASSERT_EQ(got.size(), 1u);
    // Ten characters are passed but eight bytes leave: the first seven and a closing zero, so
    // SURVEY1234 is stored as SURVEY1.
    EXPECT_EQ(got[0].payload, (Bytes{'S', 'U', 'R', 'V', 'E', 'Y', '1', 0}));
    EXPECT_EQ(records<P7Records>().records, (std::vector<std::string>{"SURVEY1"}));
}

TEST_F(P7Test, ParametersKeepWhatTheyDoNotWrite)
{
    // This has to be a copy, because setParams below changes the simulator's record and the old
    // bytes are needed to build the expected one.
    const Bytes before = records<P7Records>().replies[8301];  // 100 of the 1088 bytes
    P7_params p;
    // With every byte at 0xEE beforehand, a zero found later must have been written by getParams.
    std::memset(&p, 0xEE, sizeof p);
    ASSERT_TRUE(proto->getParams(p));
    EXPECT_TRUE(at(before, 2, p.batt_capacity));
    EXPECT_TRUE(at(before, 16, p.meas_time));
    EXPECT_TRUE(at(before, 28, p.contrast));
    EXPECT_TRUE(at(before, 30, p.point_num));
    EXPECT_TRUE(at(before, 36, p.cal_res));
    EXPECT_TRUE(at(before, 40, p.user_login));
    EXPECT_TRUE(at(before, 56, p.test_b_max));
    EXPECT_TRUE(at(before, 61, p.units));
    // reserved62 starts at byte 62 of the struct, so the last reply byte, 99, lands at index 37.
    // From index 38 on the reply has nothing to give.
    EXPECT_EQ(p.reserved62[100 - 62 - 1], before[99]);
    for (size_t i = 100 - 62; i < sizeof p.reserved62; ++i) ASSERT_EQ(p.reserved62[i], 0) << i;  // zeroed first
    p.meas_time = 120;
    p.contrast = 9;
    ASSERT_TRUE(proto->setParams(p));
    // The expected record is the old one with bytes 16 to 19 and byte 28 replaced. Comparing all
    // of it shows that the other fields survive the round trip and that bytes 62 to 99, which
    // setParams does not send, stay as they were.
    Bytes want = before;
    orvsim::put32(want, 16, 120);
    want[28] = 9;
    EXPECT_EQ(records<P7Records>().replies[8301], want);

    const Bytes mbefore = records<P7Records>().replies[8304];
    P7_params_mca m;
    std::memset(&m, 0xEE, sizeof m);
    ASSERT_TRUE(proto->getParamsMca(m));
    EXPECT_TRUE(at(mbefore, 0, m.flags));
    EXPECT_TRUE(at(mbefore, 1, m.adc_num));
    EXPECT_TRUE(at(mbefore, 3, m.gain2));
    EXPECT_TRUE(at(mbefore, 6, m.LLD2));
    EXPECT_TRUE(at(mbefore, 10, m.ULD2));
    // Index 28 of reserved12 is byte 40 of the struct. Unlike getParams, this call leaves the tail
    // alone, so a caller who wants zeros there must clear the struct first.
    EXPECT_EQ(m.reserved12[40 - 12], 0xEE);  // not cleared: what the reply lacks stays
    m.LLD1 = 0x0123;
    ASSERT_TRUE(proto->setParamsMca(m));
    Bytes mwant = mbefore;
    orvsim::put16(mwant, 4, 0x0123);
    EXPECT_EQ(records<P7Records>().replies[8304], mwant);

    // The status is taken into the record as it is, as far as the reply goes.
    P7_status st;
    std::memset(&st, 0xEE, sizeof st);
    // The status reply is cut to 32 bytes: battery_gauge at byte 28 still arrives, while
    // reserved32 keeps its fill. Here a short reply is accepted.
    sim->addFault({orvsim::FaultKind::Short, 1, 8303, 32});
    ASSERT_TRUE(proto->getStatus(st));
    const Bytes sbefore = records<P7Records>().replies[8303];
    EXPECT_TRUE(at(sbefore, 4, st.msd_size));
    EXPECT_TRUE(at(sbefore, 8, st.charger));
    EXPECT_TRUE(at(sbefore, 28, st.battery_gauge));
    EXPECT_EQ(st.reserved32[0], 0xEE);

    // A parameter reply shorter than the written part is no record.
    Marked<P7_params> mp;
    // 61 is one byte less than the 62 that setParams sends. If such a reply were taken, units at
    // byte 61 would hold no instrument value and a later setParams would write it back.
    sim->addFault({orvsim::FaultKind::Short, 1, 8301, 61});
    EXPECT_FALSE(proto->getParams(mp.v));
    EXPECT_TRUE(mp.untouched());
}

TEST_F(P7Test, MeasurementLogNewestFirst)
{
    // Only entry 0 gets the oversized counts, so the loop below meets both limited and ordinary
    // entries.
    edit<P7Records>([](P7Records &s) {
        s.log[0][32] = 20;   // more profiles than an entry holds
        s.log[0][33] = 255;  // more points than an entry holds
    });
    int count = -1, base = -1;
    ASSERT_TRUE(proto->getMeasLogNumEntries(count, base));
    EXPECT_EQ(count, 3);
    // The base belongs to the count: it is handed to getMeasLogEntry with each index and travels
    // in that request.
    EXPECT_EQ(base, 4321);
    const P7Records s = records<P7Records>();
    // Counting down from the highest index gives ids 502, 501 and 500.
    for (int i = count - 1; i >= 0; --i) {
        P7_meas_entry e;
        ASSERT_TRUE(proto->getMeasLogEntry(i, base, e));
        const Bytes &img = s.log[size_t(i)];
        EXPECT_EQ(e.id, 500u + uint32_t(i));
        EXPECT_TRUE(at(img, 4, e.user_id));
        EXPECT_TRUE(at(img, 12, e.meas_id));
        EXPECT_TRUE(at(img, 20, e.year));
        EXPECT_TRUE(at(img, 26, e.second));
        EXPECT_TRUE(at(img, 30, e.units));
        EXPECT_TRUE(at(img, 36, e.values[0][0]));
        // A profile takes 400 bytes, 100 points of 4 each, after a head of 36. Profile 3, point 7
        // is therefore at 36 + 1200 + 28 = 1264, and the last value, [7][99], at 3232.
        EXPECT_TRUE(at(img, 36 + 400 * 3 + 4 * 7, e.values[3][7]));
        EXPECT_TRUE(at(img, 3232, e.values[7][99]));
        if (i == 0) {
            // Both counts are cut to the array bounds, so code that loops over values by
            // profile_num and point_num stays inside the array.
            EXPECT_EQ(e.profile_num, P7_PROFILES_MAX);
            EXPECT_EQ(e.point_num, P7_POINTS_MAX);
        } else {
            EXPECT_EQ(e.profile_num, 2);
            EXPECT_EQ(e.point_num, 5);
        }
    }
    ASSERT_TRUE(proto->clearLogs(1));
    ASSERT_TRUE(proto->getMeasLogNumEntries(count, base));
    EXPECT_EQ(count, 0);
}

TEST_F(P7Test, SpectrumEventsBecomeP7Spectra)
{
    earlytest::LogCapture log;
    QSignalSpy spy(proto.get(), &P7Protocol::spectrumData);
    ASSERT_TRUE(proto->startMeas());  // the instrument starts sending spectra
    // A full event has 12 bytes before 512 channels of 2 bytes, 1036 in all; this one is a single
    // byte short.
    sim->pushEvent(8350, Bytes(1035, 1));  // short: dropped
    Bytes ev = orvsim::p7SpectrumEvent(7, 8, 0, 100);
    // Channel 3 is at byte 12 + 2 * 3 = 18. The value 0xFFFF would turn negative if channels were
    // read as signed 16-bit numbers.
    orvsim::put16(ev, 12 + 2 * 3, 0xFFFF);
    sim->pushEvent(8350, ev);
    ASSERT_TRUE(earlytest::waitSignals(spy, 2));
    // The extra wait gives an unwanted third signal time to arrive before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(log.contains("P7", "dropped"));

    auto first = spy.at(0).at(0).value<std::shared_ptr<Spectrum>>();
    auto second = spy.at(1).at(0).value<std::shared_ptr<Spectrum>>();
    ASSERT_TRUE(first && second);
    for (const auto &s : {first, second}) {
        EXPECT_EQ(s->size(), 512u);
        // Channel 511 reads 0 in both spectra, while channel 510 of the second keeps its 610.
        EXPECT_EQ(s->data()[511], 0);
        EXPECT_EQ(s->liveTime(), 0u);
        EXPECT_EQ(s->totalCount(), 0u);
    }
    // The totals can be read by property name through the base pointer, without a cast to
    // P7Spectrum.
    EXPECT_EQ(first->property("total1").toUInt(), 1000u);
    EXPECT_EQ(first->property("total2").toUInt(), 2000u);
    EXPECT_EQ(first->property("adc_num").toUInt(), 1u);
    EXPECT_EQ(second->data()[3], 0xFFFF);
    EXPECT_EQ(second->data()[510], 100 + 510);
    auto *p7 = dynamic_cast<P7Spectrum *>(second.get());
    ASSERT_NE(p7, nullptr);
    EXPECT_EQ(p7->total1(), 7u);
    EXPECT_EQ(p7->adcNum(), 0u);

    // Adding one takes over its totals and detector instead of summing them.
    P7Spectrum sum(*dynamic_cast<P7Spectrum *>(first.get()));
    sum += *second;
    EXPECT_EQ(sum.total1(), 7u);
    EXPECT_EQ(sum.total2(), 8u);
    EXPECT_EQ(sum.adcNum(), 0u);
    EXPECT_EQ(sum.data()[3], first->data()[3] + 0xFFFF);
    // A plain spectrum has none of them: the values stay.
    Spectrum plain(QVector<int>(512, 1), 1, 1, 1, 1, 0);
    sum += plain;
    EXPECT_EQ(sum.total1(), 7u);
    EXPECT_EQ(sum.data()[0], first->data()[0] + second->data()[0] + 1);
}

TEST_F(P7Test, FailedCommandsLeaveOutputsUntouched)
{
    struct Two {
        int a, b;
    };
    Marked<P7_status> st;
    Marked<P7_params> params;
    Marked<P7_params_mca> mca;
    // Holding both counts in one struct lets a single untouched() cover the two outputs.
    Marked<Two> two;
    Marked<P7_meas_entry> entry;
    Marked<unsigned int> wp;
    // Each case names the command code that is to fail, the call, and a check of its outputs. The
    // last two have no output to check and return true.
    std::vector<earlytest::FailCase> cases = {
        {"status", 8303, [&] { return proto->getStatus(st.v); }, [&] { return st.untouched(); }},
        {"params", 8301, [&] { return proto->getParams(params.v); }, [&] { return params.untouched(); }},
        {"mca", 8304, [&] { return proto->getParamsMca(mca.v); }, [&] { return mca.untouched(); }},
        {"count", 8309, [&] { return proto->getMeasLogNumEntries(two.v.a, two.v.b); }, [&] { return two.untouched(); }},
        {"entry", 8310, [&] { return proto->getMeasLogEntry(0, 4321, entry.v); }, [&] { return entry.untouched(); }},
        {"wp", 8313, [&] { return proto->getWP(wp.v); }, [&] { return wp.untouched(); }},
        {"start", 8306, [&] { return proto->startMeas(); }, [] { return true; }},
        {"set params", 8302, [&] { return proto->setParams(params.v); }, [] { return true; }},
    };
    earlytest::checkFailures(*this, orvsim::FaultKind::Refuse, cases);
    earlytest::checkFailures(*this, orvsim::FaultKind::Status, cases);
    // The cases are picked by position, params and entry, so reordering the table changes what is
    // tested with silence.
    earlytest::checkFailures(*this, orvsim::FaultKind::Silence, {cases[1], cases[4]});
    // The command set zeroes both counts when the count request fails.
    int c = 5, b = 6;
    sim->addFault({orvsim::FaultKind::Refuse, 1, 8309, 0});
    EXPECT_NE(P7_get_meas_log_num_entries(proto->connId(), &c, &b, 1), 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(b, 0);
}

} // namespace
