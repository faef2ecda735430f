// The VN-3 end to end: P9Protocol and its data buffers through the link library and
// TCP to the simulator.
#include "device/p9_protocol.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_p9.h"

#include <gtest/gtest.h>

using earlytest::Bytes;
using earlytest::Marked;
using orvsim::P9Records;
using orvsim::cat;
using orvsim::le32;

namespace {

// Checks how P9Protocol moves records and memory through the instrument's data buffer. A read
// opens with an operation on 8402 and fetches chunks with 8404; a write opens with operation 0,
// sends chunks with 8403 and closes with an operation that applies them. The opening reply tells
// how much there is to read or how much room there is, and each chunk's offset follows from what
// the instrument moved before. The helper here builds the payload expected for openings and
// closings alike: operation, two arguments and 16 zero bytes. Spectra come separately, as events
// turned into a signal.
Bytes open(uint32_t op, uint32_t a1 = 0, uint32_t a2 = 0) { return cat({le32(op), le32(a1), le32(a2), Bytes(16, 0)}); }

class P9Test : public earlytest::GenerationTest<P9Protocol> {
protected:
    void SetUp() override
    {
        earlytest::GenerationTest<P9Protocol>::SetUp();
        start(8);
    }
};

TEST_F(P9Test, BufferExchangesSendTheirBytes)
{
    P9_params p;
    P9_mca_params m;
    P9_status st;
    std::memset(&p, 0, sizeof p);
    std::memset(&m, 0, sizeof m);
    // Two different bytes make the order visible: 0x0304 must leave as 4, 3 at bytes 4 and 5 of
    // the record.
    p.def_hv = 0x0304;
    m.LLD = 0x0506;
    earlytest::checkCommands(
        *this,
        {
            {"params", [&] { return proto->getParams(p); }, {{8402, 3000, open(2)}, {8404, 1000, cat({le32(0), le32(16)})}}},
            {"set params: one chunk of 8",
             [&] {
                 // The params row reads the instrument's record into p, so the struct is set up
                 // again to make the payload predictable.
                 std::memset(&p, 0, sizeof p);
                 p.def_hv = 0x0304;
                 return proto->setParams(p);
             },
             {{8402, 3000, open(0)}, {8403, 1000, cat({le32(0), le32(8), Bytes{0, 0, 0, 0, 4, 3, 0, 0}})}, {8402, 3000, open(3)}}},
            {"mca", [&] { return proto->getMCAParams(m); }, {{8402, 3000, open(4)}, {8404, 1000, cat({le32(0), le32(12)})}}},
            {"set mca: one chunk of 6",
             [&] {
                 std::memset(&m, 0, sizeof m);
                 m.LLD = 0x0506;
                 return proto->setMCAParams(m);
             },
             {{8402, 3000, open(0)}, {8403, 1000, cat({le32(0), le32(6), Bytes{0, 0, 6, 5, 0, 0}})}, {8402, 3000, open(5)}}},
            {"status", [&] { return proto->readStatus(st); }, {{8402, 3000, open(1)}, {8404, 1000, cat({le32(0), le32(64)})}}},
        });
    EXPECT_EQ(P9Protocol::getModelName(0), "VN-3");
    auto got = sent([&] { EXPECT_EQ(P9_test(proto->connId(), 1, 2, 3, 4, 5, 1), 0); });
    ASSERT_EQ(got.size(), 1u);
    // The five arguments are followed by a sixth word of 0.
    EXPECT_EQ(got[0].payload, cat({le32(1), le32(2), le32(3), le32(4), le32(5), le32(0)}));
    int count = -1;
    // An operation by itself reports the buffer's size, without any chunk being read.
    EXPECT_EQ(P9_data_buff_op(proto->connId(), 2, 0, 0, nullptr, &count, 1), 0);
    EXPECT_EQ(count, 16);
}

TEST_F(P9Test, ParameterEditKeepsWhatItDoesNotWrite)
{
    const Bytes before = records<P9Records>().buffers[2];
    P9_params p;
    std::memset(&p, 0xEE, sizeof p);
    ASSERT_TRUE(proto->getParams(p));
    EXPECT_EQ(p.use_lp, before[0]);
    EXPECT_EQ(p.language_id, before[1]);
    EXPECT_EQ(p.def_lld, orvsim::get16(before, 2));
    EXPECT_EQ(p.def_hv, orvsim::get16(before, 4));
    // def_offset is signed, so the cast compares its raw 16 bits with the unsigned value from the
    // record.
    EXPECT_EQ(uint16_t(p.def_offset), orvsim::get16(before, 6));
    EXPECT_EQ(std::memcmp(p.reserved8, &before[8], 8), 0);
    // Index 8 of reserved8 is byte 16 of the struct, the first one after the 16 bytes received.
    EXPECT_EQ(p.reserved8[8], 0xEE);  // beyond the instrument's data: as it was
    p.def_hv = 1200;
    // A negative value checks the sign on the way out: -5 must be stored as 0xFFFB.
    p.def_offset = -5;
    ASSERT_TRUE(proto->setParams(p));
    // Bytes 8 to 15 were read but are not sent, so they must still be in the simulator's record
    // after the write.
    Bytes want = before;
    orvsim::put16(want, 4, 1200);
    orvsim::put16(want, 6, uint16_t(-5));
    EXPECT_EQ(records<P9Records>().buffers[2], want);

    const Bytes mbefore = records<P9Records>().buffers[4];
    P9_mca_params m;
    ASSERT_TRUE(proto->getMCAParams(m));
    EXPECT_EQ(m.HV, orvsim::get16(mbefore, 0));
    EXPECT_EQ(m.LLD, orvsim::get16(mbefore, 2));
    EXPECT_EQ(uint16_t(m.Offset), orvsim::get16(mbefore, 4));
    m.HV = 4000;
    ASSERT_TRUE(proto->setMCAParams(m));
    Bytes mwant = mbefore;
    orvsim::put16(mwant, 0, 4000);
    EXPECT_EQ(records<P9Records>().buffers[4], mwant);
    // One closing operation for each of the two writes, in the order they were made.
    EXPECT_EQ(records<P9Records>().applied, (std::vector<uint32_t>{3, 5}));
}

TEST_F(P9Test, ChunksFollowTheInstrument)
{
    // An instrument that moves only 5 bytes a chunk is read at the offsets it reports.
    edit<P9Records>([](P9Records &s) { s.chunk_limit = 5; });
    P9_params p;
    auto got = sent([&] { ASSERT_TRUE(proto->getParams(p)); });
    // The opening and four chunks: 16 bytes at 5 a time are 5, 5, 5 and 1, read at offsets 0, 5,
    // 10 and 15.
    ASSERT_EQ(got.size(), 5u);
    for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(orvsim::get32(got[i].payload, 0), 5 * (i - 1));
    EXPECT_EQ(std::memcmp(&p, records<P9Records>().buffers[2].data(), 16), 0);
    got = sent([&] { ASSERT_TRUE(proto->setParams(p)); });
    ASSERT_EQ(got.size(), 4u);  // open, 8 offered and 5 taken, the other 3, apply
    const uint8_t *raw = reinterpret_cast<const uint8_t *>(&p);
    EXPECT_EQ(got[1].payload, cat({le32(0), le32(8), Bytes(raw, raw + 8)}));
    // The second chunk starts at 5, where the instrument stopped, and not at 8, where the first
    // offer ended. Otherwise bytes 5 to 7 would be lost.
    EXPECT_EQ(got[2].payload, cat({le32(5), le32(3), Bytes(raw + 5, raw + 8)}));
    // The limit is raised again because the memory transfers below count on full chunks.
    edit<P9Records>([](P9Records &s) { s.chunk_limit = 15360; });

    // Memory larger than a chunk moves in pieces of 15360 both ways.
    std::vector<uint8_t> mem(20000);
    got = sent([&] { ASSERT_EQ(P9_read_mem(proto->connId(), 100, 20000, mem.data(), 1), 0); });
    ASSERT_EQ(got.size(), 3u);
    // For a memory read the address and length go into the opening request, while chunk offsets
    // count from the start of the buffer.
    EXPECT_EQ(got[0].payload, open(6, 100, 20000));
    EXPECT_EQ(got[2].payload, cat({le32(15360), le32(20000 - 15360)}));
    const Bytes memory = records<P9Records>().memory;
    EXPECT_EQ(Bytes(mem.begin(), mem.end()), Bytes(memory.begin() + 100, memory.begin() + 20100));
    // Every byte changes, so the data written differs throughout from the data just read.
    for (auto &b : mem) b ^= 0x5A;
    // The buffer has to have room for all 20000 bytes, since a write that does not fit ends after
    // its opening request.
    edit<P9Records>([](P9Records &s) { s.capacity = 65535; });
    got = sent([&] { ASSERT_EQ(P9_write_mem(proto->connId(), 3000, 20000, mem.data(), 1), 0); });
    ASSERT_EQ(got.size(), 4u);
    // A memory write names its address and length in the closing request, after both chunks are in
    // the buffer.
    EXPECT_EQ(got[3].payload, open(7, 3000, 20000));
    const Bytes after = records<P9Records>().memory;
    EXPECT_EQ(Bytes(after.begin() + 3000, after.begin() + 23000), Bytes(mem.begin(), mem.end()));
}

TEST_F(P9Test, BuffersThatDoNotFitFail)
{
    // More data than the record holds: refused before any chunk.
    edit<P9Records>([](P9Records &s) { s.buffers[2] = orvsim::pattern(1033, 1); });
    Marked<P9_params> p;
    auto got = sent([&] { EXPECT_FALSE(proto->getParams(p.v)); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(p.untouched());
    // Exactly the record's size is fine.
    edit<P9Records>([](P9Records &s) { s.buffers[2] = orvsim::pattern(1032, 1); });
    P9_params full;
    EXPECT_TRUE(proto->getParams(full));
    // Less than the part written back is no parameter record.
    edit<P9Records>([](P9Records &s) { s.buffers[2] = orvsim::pattern(7, 1); });
    got = sent([&] { EXPECT_FALSE(proto->getParams(p.v)); });
    EXPECT_TRUE(p.untouched());
    // An instrument whose buffer takes less than the record: nothing is written.
    edit<P9Records>([](P9Records &s) { s.capacity = 4; });
    got = sent([&] { EXPECT_FALSE(proto->setParams(full)); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, open(0));
}

TEST_F(P9Test, SpectrumEventsReachTheSignal)
{
    earlytest::LogCapture log;
    QSignalSpy spy(proto.get(), &P9Protocol::spectrumData);
    // One byte short of a full event, which has three 4-byte numbers and 512 channels of 2 bytes,
    // 1036 in all.
    sim->pushEvent(8601, Bytes(1035, 3));  // short: dropped
    // Channel i holds 40000 + i. These values exceed 32767, so reading them as signed 16-bit
    // numbers would fail the checks below.
    sim->pushEvent(8601, orvsim::p9SpectrumEvent(123456, 9000000, 10000000, 40000));
    ASSERT_TRUE(earlytest::waitSignals(spy, 1));
    // Leaves time for a signal from the dropped event, if there were one, before the count is
    // checked.
    QTest::qWait(50);
    ASSERT_EQ(spy.count(), 1);
    auto s = spy.at(0).at(0).value<std::shared_ptr<P9_mca_spect>>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->total_count, 123456u);
    EXPECT_EQ(s->live_time, 9000000u);
    EXPECT_EQ(s->clock_time, 10000000u);
    EXPECT_EQ(s->counts[0], 40000);
    EXPECT_EQ(s->counts[511], 40000 + 511);
    EXPECT_TRUE(log.contains("P9", "dropped"));
}

TEST_F(P9Test, FailedExchangesLeaveOutputsUntouched)
{
    Marked<P9_params> p;
    Marked<P9_mca_params> m;
    Marked<P9_status> st;
    std::vector<earlytest::FailCase> opens = {
        {"params", 8402, [&] { return proto->getParams(p.v); }, [&] { return p.untouched(); }},
        {"mca", 8402, [&] { return proto->getMCAParams(m.v); }, [&] { return m.untouched(); }},
        {"status", 8402, [&] { return proto->readStatus(st.v); }, [&] { return st.untouched(); }},
        {"set params", 8402, [&] { return proto->setParams(p.v); }, [] { return true; }},
    };
    // Here the opening succeeds and the chunk after it fails. The output must still be untouched,
    // so a record may reach the caller only once it has arrived whole.
    std::vector<earlytest::FailCase> chunks = {
        {"params chunk", 8404, [&] { return proto->getParams(p.v); }, [&] { return p.untouched(); }},
        {"set params chunk", 8403, [&] { return proto->setParams(p.v); }, [] { return true; }},
    };
    for (auto kind : {orvsim::FaultKind::Refuse, orvsim::FaultKind::Status}) {
        earlytest::checkFailures(*this, kind, opens);
        earlytest::checkFailures(*this, kind, chunks);
    }
    // No answer to an opening request is a failure, not an empty buffer.
    earlytest::checkFailures(*this, orvsim::FaultKind::Silence, {opens[0], chunks[0]});
    // Nor is a write whose closing request goes unanswered a success.
    P9_params full;
    ASSERT_TRUE(proto->getParams(full));
    int opened = 0;
    // Operation 3, which closes a parameter write, gets no answer; other operations are accepted
    // and counted.
    sim->setHandler(8402, [&opened](orvsim::Instrument &, const orvsim::Request &r) {
        if (orvsim::get32(r.payload, 0) == 3) return orvsim::Reply::silence();
        ++opened;
        orvsim::Reply rep = orvsim::Reply::ok();
        // The reply's param is the room offered. 2048 is more than the 8 bytes need, so the write
        // goes on to its closing request.
        rep.param = 2048;
        return rep;
    });
    EXPECT_FALSE(proto->setParams(full));
    // The failed write is not started over with a second opening.
    EXPECT_EQ(opened, 1);
    // The status byte of an operation is its answer.
    int count = 0;
    sim->setHandler(8402, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::error(0x21); });
    // Both functions hand the status 0x21 back as their return value, so a caller can tell which
    // error the instrument gave.
    EXPECT_EQ(P9_data_buff_op(proto->connId(), 2, 0, 0, nullptr, &count, 1), 0x21);
    EXPECT_EQ(P9_data_buff_read(proto->connId(), 2, 0, 0, nullptr, &full, int(sizeof full), 1), 0x21);
}

} // namespace
