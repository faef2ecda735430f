// P25 (VN-19BG, device type 20) end to end: identification, its ten commands, its
// record store on codes of its own, and its raw-record events.
#include "protocols/p25_protocol.h"
#include "tests/protocols/hh_fixture.h"
#include "tests/protocols/wrapper_table.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace hhtest;

namespace {

// Each case connects a simulated instrument of type 20 and follows one path through it: wrapper
// calls out to recorded frames, stored records back through the transfer, or pushed events up to
// Qt signals. Expected codes, sizes and offsets are written out here rather than derived from
// P12's table. The simulator's state has to be set before the call that reads it, and the spies
// connected before events are pushed.
class P25Test : public devicetest::DeviceTest {};

TEST_F(P25Test, IdentifiedByLetterGButNotTheBusAdaptor)
{
    Instrument<P25Protocol> vn19(20);
    ASSERT_TRUE(vn19.ready());
    EXPECT_EQ(vn19.dev.type(), 20);
    EXPECT_EQ(vn19.protocol->type(), 20);
    uint8_t frame[32];
    int type = 0;
    PXX_build_frame(frame, sizeof frame, 9007, 0, "ORV-485C", 8);
    EXPECT_EQ(P25_test_probe(vn19.dev.connId(), reinterpret_cast<const PXX_frame *>(frame), &type, 0), 0);
    EXPECT_EQ(type, 20);
}

TEST_F(P25Test, TenCommandsOnTheirOwnCodes)
{
    Instrument<P25Protocol> vn19(20);
    ASSERT_TRUE(vn19.ready());
    std::memset(g_request, 0xC3, sizeof g_request);
    g_conn = vn19.dev.connId();
    // Without waiting, the calls do not depend on what the simulator answers; checkSent waits for
    // the frames themselves.
    g_wait = 0;
    const int before = vn19.sim.requestCount();
    std::vector<std::string> names;
    std::vector<int> results;
#define P25_CALL(name, id, code, req, rep, to, shape) HH_TEST_CALL(P25, name, shape)
    P25_COMMANDS(P25_CALL)
#undef P25_CALL
    const std::map<std::string, Row> expected = {
        {"set_params", {8202, 1112, 0, 8000}},   {"get_params", {8201, 0, 1112, 1000}},
        {"get_status", {8203, 0, 1132, 1000}},   {"shutdown", {8230, 0, 0, 1000}},
        {"tx_buff_info", {8210, 4, 8, 3000}},    {"tx_buff_prepare", {8211, 68, 68, 20000}},
        {"tx_buff_get", {8212, 12, 8178, 3000}}, {"delete_record", {8220, 12, 0, 1000}},
        {"get_versions", {8221, 0, 224, 1000}},  {"get_memory_usage", {8222, 0, 52, 1000}},
    };
    // Besides comparing the frames, this ends with a waited command that drains the outstanding
    // replies, so the waited calls below start on a quiet line.
    checkSent(vn19.sim, before, names, expected);

    Bytes versions(224, 0);
    std::memcpy(versions.data(), "2.07", 4);
    vn19.edit([&](orvsim::HandheldState &h) {
        // Records are stored under the code of the command that reads them. The 8201 pattern is
        // read by getParams and sent back by setParams under 8202, so one comparison covers both
        // directions.
        h.records[8221] = versions;
        h.records[8201] = pattern(1112, 61);
    });
    P25_versions v;
    ASSERT_TRUE(vn19.protocol->getVersions(v));
    EXPECT_EQ(hh::readText(v.text, sizeof v.text), "2.07");
    P25_params p;
    ASSERT_TRUE(vn19.protocol->getParams(p));
    ASSERT_TRUE(vn19.protocol->setParams(p));
    EXPECT_EQ(vn19.last(8202).payload, pattern(1112, 61));
    P25_memory_usage m;
    EXPECT_TRUE(vn19.protocol->getMemoryUsage(m));
    P25_status s;
    EXPECT_TRUE(vn19.protocol->getStatus(s));
    EXPECT_TRUE(vn19.protocol->shutdown());
}

TEST_F(P25Test, RecordStoreWithItsOwnKinds)
{
    Instrument<P25Protocol> vn19(20);
    ASSERT_TRUE(vn19.ready());
    const Bytes line = pattern(284, 62), survey = pattern(19152, 63), stab = pattern(3844, 64);
    vn19.edit([&](orvsim::HandheldState &h) {
        // List numbers are not record kinds: list 2 holds the ids of kind 4 records, list 1 those
        // of kind 2. Only id 5 of list 2 has a record behind it, as the ids are fetched without
        // their records.
        h.store.lists[1] = {1};
        h.store.lists[2] = {5, 6};
        h.store.lists[3] = {9};
        h.store.records[{4, 5}] = line;    // log lines are kind 4
        h.store.records[{2, 1}] = survey;  // surveys kind 2
        h.store.records[{3, 9}] = stab;    // stabilisation kind 3
    });
    char ids[40000];
    int items = 0, bytes = 0;
    // Kind 1 asks for a list of ids, and the id argument then picks the list, here list 2. Its two
    // ids arrive as 8 bytes.
    ASSERT_TRUE(vn19.protocol->txBuffDownload(1, 0, 2, 10000, 0, 0, &items, nullptr, nullptr, ids, sizeof ids, &bytes));
    EXPECT_EQ(items, 2);
    EXPECT_EQ(Bytes(ids, ids + bytes), orvsim::le32s({5, 6}));
    // The survey's 19152 bytes exceed two replies of 8178, so it takes at least three chunks and
    // tests how they are joined; the other two records fit in one.
    for (auto r : {std::make_pair(4, &line), std::make_pair(2, &survey), std::make_pair(3, &stab)}) {
        std::vector<char> buf(r.second->size());
        int id = r.first == 4 ? 5 : r.first == 2 ? 1 : 9;
        ASSERT_TRUE(vn19.protocol->txBuffDownload(r.first, 0, id, 1, 0, 0, nullptr, nullptr, nullptr, buf.data(),
                                                  int(buf.size()), &bytes));
        EXPECT_EQ(Bytes(buf.begin(), buf.end()), *r.second);
    }
    EXPECT_EQ(vn19.sim.requestCount(8410), 0);  // P12's codes never go to a P25 instrument
    EXPECT_EQ(vn19.sim.requestCount(8312), 0);
    EXPECT_TRUE(vn19.protocol->deleteRecord(2, 5, 0, 0));
    EXPECT_EQ(vn19.last(8220).payload, hex("02000000 05000000 0000 0000"));
    // A chunk with a non-zero status ends the transfer.
    vn19.edit([](orvsim::HandheldState &h) { h.store.faults = {{orvsim::TxStep::Chunk, 1, orvsim::TxFault::Status, 1}}; });
    std::vector<char> buf(survey.size());
    // Starts at -1 so that the 0 expected afterwards must have been written by the failing call.
    bytes = -1;
    EXPECT_FALSE(vn19.protocol->txBuffDownload(2, 0, 1, 1, 0, 0, nullptr, nullptr, nullptr, buf.data(), int(buf.size()), &bytes));
    EXPECT_EQ(bytes, 0);
}

TEST_F(P25Test, EventsAreRawRecords)
{
    Instrument<P25Protocol> vn19(20);
    ASSERT_TRUE(vn19.ready());
    P25Protocol &p = *vn19.protocol;
    QSignalSpy status(&p, &P25Protocol::statusData), spectra(&p, &P25Protocol::spectraData),
        spectrum(&p, &P25Protocol::spectrumData), identify(&p, &P25Protocol::identifyResultsData);
    // Five detector blocks of 3792 bytes, each with values of its own so that a wrong stride
    // shows. For d = 4 the block starts at 15168: clock 104 lies at 15176, live 94 at 15180 and
    // the last count, 11, at 17254.
    Bytes five(18960, 0);
    for (int d = 0; d < 5; ++d) {
        orvsim::putU32(five, size_t(3792 * d + 8), uint32_t(100 + d));   // clock
        orvsim::putU32(five, size_t(3792 * d + 12), uint32_t(90 + d));   // live
        orvsim::putU16(five, size_t(3792 * d + 40 + 2 * 1023), uint16_t(7 + d));
    }
    vn19.sim.pushEvent(10007, Bytes(1132, 0));   // not P25's status code
    vn19.sim.pushEvent(10005, Bytes(18959, 0));  // one byte short: dropped
    vn19.sim.pushEvent(10005, five);
    vn19.sim.pushEvent(10002, Bytes(3792, 1));
    vn19.sim.pushEvent(10001, Bytes(1132, 2));
    vn19.sim.pushEvent(10009, Bytes(1383, 3));
    // The identify record is pushed last, so once it arrives the counts below can be exact: one
    // status although 10007 was pushed too, and one spectra although a short record came first.
    ASSERT_TRUE(devicetest::waitFor([&] { return identify.count() == 1; }));
    EXPECT_EQ(status.count(), 1);
    ASSERT_EQ(spectra.count(), 1);
    auto s = spectra[0][0].value<std::shared_ptr<P25_spectra>>();
    EXPECT_EQ(+s->detectors[4].clock_time, 104u);
    EXPECT_EQ(+s->detectors[4].live_time, 94u);
    EXPECT_EQ(+s->detectors[4].counts[1023], 11);
    EXPECT_EQ(spectrum.count(), 1);
    // A string list is not one of the raw records, and receiveData must report it as not handled
    // by returning false.
    QVariant other(QStringList{"alarms", "1"});
    EXPECT_FALSE(p.receiveData(other));
}

} // namespace
