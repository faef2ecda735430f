// The F77-A V2 probe end to end: P17Protocol through the link library and TCP to the
// simulator.
#include "device/p17_protocol.h"
#include "device/spectrum.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_p17.h"
#include "tests/sim/sim_p3.h"

#include <gtest/gtest.h>

using earlytest::Bytes;
using earlytest::at;
using earlytest::Marked;
using orvsim::P17Records;
using orvsim::cat;
using orvsim::le32;

namespace {

// Exercises P17Protocol against a simulator started as generation 17. Requests are compared with
// the expected messages, and the records that come back are compared with the byte images the
// simulator holds. The logs are read by asking for their counts first and then fetching entry by
// entry, while live measurements arrive as events and leave through a signal. Large parts of the
// tests pin struct members to byte offsets, so a change of layout shows up here.
class P17Test : public earlytest::GenerationTest<P17Protocol> {
protected:
    void SetUp() override
    {
        earlytest::GenerationTest<P17Protocol>::SetUp();
        start(17);
    }
};

TEST_F(P17Test, CommandsSendTheirBytes)
{
    P17_params params;
    // Marks the reserved bytes too, so that all 132 bytes sent can be checked against the same
    // value.
    std::memset(&params, 0x71, sizeof params);
    P17_status st;
    P17_log_info info;
    auto spect = std::make_unique<P17_log_spect_entry>();
    auto stab = std::make_unique<P17_log_stab_entry>();
    P17_log_group_info group;
    int n = 0, model = 0;
    // "set params" comes before "params" because the latter replaces the filled record with the
    // instrument's reply. `n`, `model` and the simulator's state also carry over from these rows
    // into the checks after them.
    earlytest::checkCommands(
        *this, {
                   {"set params: the whole record", [&] { return proto->setParams(params); },
                    {{8202, 2000, Bytes(132, 0x71)}}},
                   {"params", [&] { return proto->getParams(params); }, {{8201, 1000, {}}}},
                   {"status", [&] { return proto->getStatus(st); }, {{8203, 1000, {}}}},
                   {"start", [&] { return proto->startMeasure(999999); }, {{8011, 1000, le32(999999)}}},
                   {"stop", [&] { return proto->stopMeasure(); }, {{8012, 1000, {}}}},
                   {"logging", [&] { return proto->setLogging(1); }, {{8018, 1000, le32(1)}}},
                   {"background stabilisation", [&] { return proto->setBgStab(0); }, {{8017, 1000, le32(0)}}},
                   {"log info", [&] { return proto->getLogInfo(info); }, {{8022, 5000, {}}}},
                   {"spectrum entry", [&] { return proto->spectEntry(1, *spect, n); },
                    {{8023, 4000, cat({le32(0), le32(1)})}}},
                   {"stabilisation entry", [&] { return proto->stabEntry(1, 1, *stab); },
                    {{8024, 5000, cat({le32(1), le32(1)})}}},
                   {"group", [&] { return proto->getGroupInfo(3, group); }, {{8027, 10000, le32(3)}}},
                   {"model", [&] { return proto->getModel(model); }, {{8008, 1000, {}}}},
                   {"set model", [&] { return proto->setModel(1); }, {{8105, 1000, le32(1)}}},
                   {"reset stabilisation logs", [&] { return proto->resetLog(P17_LOG_STAB, 1); },
                    {{8025, 1000, cat({le32(2), le32(1)})}}},
               });
    // Set by the "spectrum entry" row. The length is 176 bytes ahead of the detector blocks plus
    // two blocks of 3780 bytes, 7736 in all.
    EXPECT_EQ(n, 7736);
    EXPECT_EQ(records<P17Records>().logging, 1u);
    // The detector's model word goes through the shared command set.
    sim->withInstrument([](orvsim::Instrument &in) { EXPECT_EQ(orvsim::p3State(in).model_rev, 1u); });

    // The functions without a method.
    const int c = proto->connId();
    float hv = 0;
    EXPECT_EQ(P17_get_hv(c, 1, &hv, 1), 0);
    EXPECT_EQ(hv, 925.5f);
    // 1.5 has an exact float form, so the value read back can be compared without a tolerance.
    EXPECT_EQ(P17_set_gain(c, 0, 1.5f, 1), 0);
    float gain = 0;
    EXPECT_EQ(P17_get_gain(c, 0, &gain, 1), 0);
    EXPECT_EQ(gain, 1.5f);
    uint32_t id = 0;
    EXPECT_EQ(P17_get_spect_id(c, &id, 1), 0);
    EXPECT_EQ(id, 4711u);
    P17_det_block block;
    EXPECT_EQ(P17_get_spect(c, 9, &block, 1), 0);
    // The expected block is built from 9, the same number the call asks for, so a block for
    // another number would not match.
    EXPECT_TRUE(at(orvsim::pattern(3780, 9), 3752, block.clock_time));
    uint8_t loop[64];
    int got = 0;
    EXPECT_EQ(P17_loopback(c, 64, loop, &got, 1), 0);
    EXPECT_EQ(got, 64);
}

TEST_F(P17Test, ParameterEditKeepsReservedBytes)
{
    // A snapshot from before the edit; setParams changes what the simulator answers to 8201.
    const Bytes before = records<P17Records>().replies[8201];
    P17_params p;
    ASSERT_TRUE(proto->getParams(p));
    EXPECT_TRUE(at(before, 0, p.GPP[0].hv));
    EXPECT_TRUE(at(before, 16, p.GPP[0].lld));
    // The second GPP element starts at 28, so each takes 28 bytes. Its chred_n at 52 is the last
    // word before BGStabExpire at 56.
    EXPECT_TRUE(at(before, 28, p.GPP[1].hv));
    EXPECT_TRUE(at(before, 52, p.GPP[1].chred_n));
    EXPECT_TRUE(at(before, 56, p.BGStabExpire));
    EXPECT_TRUE(at(before, 76, p.GPSTime_TimeZone));
    EXPECT_TRUE(at(before, 100, p.DRDoseUnits));
    EXPECT_TRUE(at(before, 116, p.DRCalibC));
    EXPECT_TRUE(at(before, 124, p.DispOrient));
    p.GPP[1].gain = 0.875f;
    // A negative value checks the sign: -5 is stored as the 32-bit word 0xFFFFFFFB.
    p.GPSTime_TimeZone = -5;
    ASSERT_TRUE(proto->setParams(p));
    Bytes want = before;
    // The gain is the second float of its element, hence 4 bytes past the element's start at 28.
    orvsim::putf(want, 28 + 4, 0.875f);
    orvsim::put32(want, 76, uint32_t(-5));
    // Eight bytes differ from the snapshot, four for each edited member. The rest must come back
    // as it was read.
    EXPECT_EQ(records<P17Records>().replies[8201], want);

    P17_status s;
    ASSERT_TRUE(proto->getStatus(s));
    const Bytes sb = records<P17Records>().replies[8203];
    EXPECT_TRUE(at(sb, 0, s.error));
    EXPECT_TRUE(at(sb, 44, s.pws1v05));
    EXPECT_TRUE(at(sb, 76, s.gpp2_status));
    EXPECT_TRUE(at(sb, 84, s.high_voltage2));
    EXPECT_TRUE(at(sb, 96, s.stab_det1_status));
    EXPECT_TRUE(at(sb, 108, s.logging_time));
}

// The counts from getLogInfo bound the loops, so they are checked first; a count of 0 would let a
// loop pass without reading anything.
TEST_F(P17Test, LogsAreReadEntryByEntry)
{
    P17_log_info info;
    ASSERT_TRUE(proto->getLogInfo(info));
    EXPECT_EQ(info.initialized, 1u);
    EXPECT_EQ(info.spect_count, 2u);
    EXPECT_EQ(info.stab_count[0], 1u);
    EXPECT_EQ(info.stab_count[1], 2u);
    // A copy of the simulator's records, whose raw images are the reference for both kinds of
    // entry.
    const P17Records s = records<P17Records>();
    for (uint32_t i = 0; i < info.spect_count; ++i) {
        auto e = std::make_unique<P17_log_spect_entry>();
        int len = 0;
        ASSERT_TRUE(proto->spectEntry(int(i), *e, len));
        const Bytes &img = s.spectra[i];
        // The two entries have ids 900 and 901, which shows that the index reached the instrument
        // and the same entry did not come twice.
        EXPECT_EQ(e->id, 900 + i);
        EXPECT_TRUE(at(img, 12, e->group_id));
        EXPECT_TRUE(at(img, 31, e->stabilized));
        EXPECT_TRUE(at(img, 68, e->hour));
        EXPECT_TRUE(at(img, 72, e->year));
        EXPECT_TRUE(at(img, 75, e->day));
        EXPECT_TRUE(at(img, 88, e->latitude));
        EXPECT_TRUE(at(img, 104, e->altitude));
        EXPECT_TRUE(at(img, 128, e->dose_rate));
        EXPECT_TRUE(at(img, 132, e->dose_unit));
        EXPECT_TRUE(at(img, 152, e->bar_altitude));
        EXPECT_TRUE(at(img, 156, e->fwhm));
        EXPECT_TRUE(at(img, 176, e->det[0].spectrum));
        // The second detector block begins at 176 + 3780 = 3956, and clock_time lies 3752 bytes
        // into a block.
        EXPECT_TRUE(at(img, 3956 + 3752, e->det[1].clock_time));
    }
    // The detectors hold different numbers of entries, one and two, so mixing up the detector and
    // entry arguments would be noticed.
    for (int d = 0; d < 2; ++d)
        for (uint32_t i = 0; i < info.stab_count[d]; ++i) {
            auto e = std::make_unique<P17_log_stab_entry>();
            ASSERT_TRUE(proto->stabEntry(d, int(i), *e));
            const Bytes &img = s.stab[d][i];
            // The id encodes both indexes: 700 for detector 0, then 710 and 711 for detector 1.
            EXPECT_EQ(e->id, 700 + 10 * uint32_t(d) + i);
            EXPECT_TRUE(at(img, 12, e->hour));
            EXPECT_TRUE(at(img, 22, e->year));
            EXPECT_TRUE(at(img, 28, e->result));
            EXPECT_TRUE(at(img, 40, e->found_pp));
            EXPECT_TRUE(at(img, 52, e->has_spectrum));
            EXPECT_TRUE(at(img, 56, e->spectrum));
            EXPECT_TRUE(at(img, 7560, e->live_time));
        }
    // An entry that arrives short is no entry.
    Marked<P17_log_spect_entry> m;
    Marked<int> len;
    // 7000 bytes is less than the 7736 of a full entry. Neither the entry nor the length may be
    // written, so a caller can't mistake the fragment for data.
    sim->addFault({orvsim::FaultKind::Short, 1, 8023, 7000});
    EXPECT_FALSE(proto->spectEntry(0, m.v, len.v));
    EXPECT_TRUE(m.untouched() && len.untouched());
    // After a reset the log is empty.
    ASSERT_TRUE(proto->resetLog(P17_LOG_SPECTRA, 1));
    ASSERT_TRUE(proto->getLogInfo(info));
    // `info` held 2 from the first call, so the 0 has to come from the new reply.
    EXPECT_EQ(info.spect_count, 0u);
}

// Follows a live record from the event to the signal's shared pointer and makes sure that it sets
// off no other signal.
TEST_F(P17Test, LiveRecordsReachTheSignal)
{
    earlytest::LogCapture log;
    QSignalSpy spy(proto.get(), &P17Protocol::spectrumData);
    QSignalSpy air1(proto.get(), &P17Protocol::aircommStatus);
    QSignalSpy air2(proto.get(), &P17Protocol::aircommPacket);
    // One byte under the full size, which is 168 bytes of header and two blocks of 3780, or 7728.
    sim->pushEvent(9000, Bytes(7727, 1));  // short: dropped
    ASSERT_TRUE(proto->startMeasure(999999));
    ASSERT_TRUE(earlytest::waitSignals(spy, 1));
    // The wait ends at the first signal. This pause would let a second one arrive before the count
    // is checked.
    QTest::qWait(50);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(air1.count() + air2.count(), 0);
    EXPECT_TRUE(log.contains("P17", "dropped"));
    auto r = spy.at(0).at(0).value<std::shared_ptr<P17_spect16d>>();
    ASSERT_TRUE(r);
    const Bytes live = records<P17Records>().live;
    // The struct is a byte image of the event, so the whole of it can be compared at once. The
    // checks below then fix where individual members sit.
    EXPECT_EQ(std::memcmp(r.get(), live.data(), sizeof *r), 0);
    EXPECT_TRUE(at(live, 8, r->battery_voltage));
    EXPECT_TRUE(at(live, 23, r->stabilized));
    EXPECT_TRUE(at(live, 48, r->meas_hv[1]));
    EXPECT_TRUE(at(live, 64, r->year));
    EXPECT_TRUE(at(live, 68, r->gps_status));
    EXPECT_TRUE(at(live, 88, r->longitude));
    EXPECT_TRUE(at(live, 129, r->rf_rssi));
    EXPECT_TRUE(at(live, 148, r->fwhm));
    EXPECT_TRUE(at(live, 160, r->logging_time));
    EXPECT_TRUE(at(live, 168, r->det[0].spectrum));
    // The second block starts at 168 + 3780 = 3948, and live_time directly follows the four bytes
    // of clock_time at 3752.
    EXPECT_TRUE(at(live, 3948 + 3756, r->det[1].live_time));

    // A record of another kind is not offered as P17's.
    QVariant other = QVariant::fromValue(std::make_shared<Spectrum>(QVector<int>(4, 1), 1, 1, 1, 1, 0.0f));
    // P17 publishes its own record type, P17_spect16d, so a plain Spectrum is refused with false.
    EXPECT_FALSE(proto->receiveData(other));
}

TEST_F(P17Test, FailedCommandsLeaveOutputsUntouched)
{
    Marked<P17_params> params;
    Marked<P17_status> st;
    Marked<P17_log_info> info;
    Marked<P17_log_spect_entry> spect;
    Marked<P17_log_stab_entry> stab;
    Marked<P17_log_group_info> group;
    Marked<int> i;
    // `i` is shared by the "spectrum entry" and "model" rows. That works because no failing call
    // may write it; if one did, the later check on it would fail too.
    std::vector<earlytest::FailCase> cases = {
        {"params", 8201, [&] { return proto->getParams(params.v); }, [&] { return params.untouched(); }},
        {"status", 8203, [&] { return proto->getStatus(st.v); }, [&] { return st.untouched(); }},
        {"log info", 8022, [&] { return proto->getLogInfo(info.v); }, [&] { return info.untouched(); }},
        {"spectrum entry", 8023, [&] { return proto->spectEntry(0, spect.v, i.v); },
         [&] { return spect.untouched() && i.untouched(); }},
        {"stabilisation entry", 8024, [&] { return proto->stabEntry(0, 0, stab.v); }, [&] { return stab.untouched(); }},
        {"group", 8027, [&] { return proto->getGroupInfo(0, group.v); }, [&] { return group.untouched(); }},
        {"model", 8008, [&] { return proto->getModel(i.v); }, [&] { return i.untouched(); }},
        {"set params", 8202, [&] { return proto->setParams(params.v); }, [] { return true; }},
        {"reset", 8025, [&] { return proto->resetLog(1, 1); }, [] { return true; }},
    };
    earlytest::checkFailures(*this, orvsim::FaultKind::Refuse, cases);
    earlytest::checkFailures(*this, orvsim::FaultKind::Status, cases);
    // Rows are chosen by position: 0 is "params" and 6 is "model". Keep these numbers in step with
    // the table.
    earlytest::checkFailures(*this, orvsim::FaultKind::Silence, {cases[0], cases[6]});
}

} // namespace
