// P22 (VN-8 Mk2 family, device type 23) end to end: identification, its command
// table, the requests and records that differ from P12, its record kinds and events.
#include "protocols/p22_comm.h"
#include "protocols/p12_protocol.h"
#include "protocols/p22_protocol.h"
#include "tests/protocols/expected_tables.h"
#include "tests/protocols/hh_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <type_traits>

using namespace hhtest;

namespace {

// Each case builds its own simulated instrument of type 23, checks ready() and then works from
// both ends: it calls a C wrapper or the protocol object, and reads the frames the simulator
// recorded or the data that came back. What the instrument answers is set through edit() before
// the call that asks for it. The wrapper case also depends on the globals of wrapper_table.h, so
// the connection, the wait flag and the request bytes must be set before its calls.
class P22Test : public devicetest::DeviceTest {};

// True only where getEthernetList(nullptr) compiles on a P: otherwise substitution drops the
// specialisation below and this false_type is left. A changed signature therefore reads the same
// as a missing method.
template <class P, class = void>
struct HasEthernetList : std::false_type {};
template <class P>
struct HasEthernetList<P, decltype(void(std::declval<P &>().getEthernetList(nullptr)))> : std::true_type {};
template <class P, class = void>
struct HasBgStab : std::false_type {};
template <class P>
struct HasBgStab<P, decltype(void(std::declval<P &>().setBgStab(1)))> : std::true_type {};

// The positive check on P12 proves that the probes can find something: if a method were renamed,
// its trait would turn false everywhere and the P22 check alone would still pass.
static_assert(HasEthernetList<P12Protocol>::value && HasBgStab<P12Protocol>::value, "P12 has both");
static_assert(!HasEthernetList<P22Protocol>::value && !HasBgStab<P22Protocol>::value,
              "P22 offers neither a wired-network list nor a background-stabilisation switch");

// Works on a copy of P12's rows, so a change to that table carries over to P22. A name missing
// from P12's rows would be added by operator[] with zeros in its other fields, and checkSent would
// fail on it.
std::map<std::string, Row> expectedP22()
{
    std::map<std::string, Row> t = expectedP12();
    t.erase("get_ethernet_list");
    t.erase("set_bg_stab");
    t["get_params"].reply = 2146;
    t["set_params"].request = 2146;
    t["get_calibration_methods"].reply = 1154;
    t["save_calibration_methods"].request = 1154;
    return t;
}

TEST_F(P22Test, IdentifiedByLetterL)
{
    Instrument<P22Protocol> vn8(23);
    ASSERT_TRUE(vn8.ready());
    EXPECT_EQ(vn8.dev.type(), 23);
    EXPECT_EQ(vn8.protocol->type(), 23);
    EXPECT_EQ(PXX_get_cmd_num_try(vn8.dev.connId()), 3);
    uint8_t frame[32];
    // Starts at 0 so that the 23 checked below can only have been written by the probe.
    int type = 0;
    PXX_build_frame(frame, sizeof frame, 9007, 0, "C0000012", 8);
    EXPECT_EQ(P22_test_probe(vn8.dev.connId(), reinterpret_cast<const PXX_frame *>(frame), &type, 0), 0);
    EXPECT_EQ(type, 23);
    PXX_build_frame(frame, sizeof frame, 9008, 0, "L0000023", 8);
    EXPECT_EQ(P22_test_probe(vn8.dev.connId(), reinterpret_cast<const PXX_frame *>(frame), &type, 0), 0);
}

TEST_F(P22Test, EveryWrapperSendsItsCodeSizeAndTimeOut)
{
    Instrument<P22Protocol> vn8(23);
    ASSERT_TRUE(vn8.ready());
    // One filler serves both passes: the first looks at code, size and time-out alone, while the
    // second needs known bytes because the simulator looks records up by what the request holds.
    std::memset(g_request, 0xC3, sizeof g_request);
    g_conn = vn8.dev.connId();
    g_wait = 0;
    // Frames recorded while connecting lie before this mark; checkSent skips them to pair frame i
    // with name i.
    const int before = vn8.sim.requestCount();
    std::vector<std::string> names;
    std::vector<int> results;
#define P22_CALL(name, id, code, req, rep, to, shape) HH_TEST_CALL(P22, name, shape)
    P22_COMMANDS(P22_CALL)
    EXPECT_EQ(names.size(), 97u);
    checkSent(vn8.sim, before, names, expectedP22());

    // Waiting, the replies of the instrument's sizes are taken.
    vn8.edit([](orvsim::HandheldState &h) {
        // The request is 0xC3 throughout, so it names a method of 16 such characters and a
        // spectrum whose key is 22 such bytes, the full size of the 8353 request (2 + 16 + 2 + 2).
        h.methods[std::string(16, char(0xC3))] = Bytes(1154, 1);
        h.calib_spectra[Bytes(22, 0xC3)] = Bytes(4270, 2);
    });
    vn8.sim.setHandler(8021, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(); });
    g_wait = 1;
    // The macro appends, so without clearing, entries 0 to 96 would still be the results of the
    // pass that did not wait.
    names.clear();
    results.clear();
    P22_COMMANDS(P22_CALL)
#undef P22_CALL
    for (size_t i = 0; i < names.size(); ++i) {
        bool fails = names[i] == "get_serial_number" || names[i] == "tx_buff_get";
        EXPECT_EQ(results[i], fails ? 1 : 0) << names[i];
    }
}

TEST_F(P22Test, RecordsOfItsOwnSizesRoundTrip)
{
    Instrument<P22Protocol> vn8(23);
    ASSERT_TRUE(vn8.ready());
    // The record carries its own name in the first 16 bytes, and 16 + 1138 makes the full 1154.
    const Bytes params = pattern(2146, 31), method = cat({text("Cs137", 16), pattern(1138, 32)});
    vn8.edit([&](orvsim::HandheldState &h) {
        h.records[8201] = params;
        h.methods["Cs137"] = method;
    });
    P22_params p;
    ASSERT_TRUE(vn8.protocol->getParams(p));
    EXPECT_EQ(bytesOf(p), params);
    ASSERT_TRUE(vn8.protocol->setParams(p));
    EXPECT_EQ(vn8.last(8202).payload, params);
    // A frame's param carries the command's time-out in milliseconds.
    EXPECT_EQ(vn8.last(8202).param, 8000);

    P22_calibration_methods m;
    int status = -1;
    ASSERT_TRUE(vn8.protocol->getCalibMethods("Cs137", m, status));
    EXPECT_EQ(bytesOf(m), method);
    ASSERT_TRUE(vn8.protocol->saveCalibMethods(m, status));
    EXPECT_EQ(vn8.last(8349).payload, method);
    // A P12-sized method record is no P22 record.
    vn8.sim.addFault({orvsim::FaultKind::Short, 1, 8346, 1012});
    // The 1012 bytes are 142 short of 1154, and the call must fail rather than hand back a partly
    // filled record as a success.
    EXPECT_FALSE(vn8.protocol->getCalibMethods("Cs137", m, status));
}

TEST_F(P22Test, RequestsThatKeepToTheirFields)
{
    Instrument<P22Protocol> vn8(23);
    ASSERT_TRUE(vn8.ready());
    P22Protocol &p = *vn8.protocol;
    // The last argument has 25 characters for a 20-byte field: it is cut to 20, fills the field
    // with no terminator, and the payload stays at 64 + 16 + 20 + 20 + 20 = 140 bytes.
    ASSERT_TRUE(p.setIpv4("Wired", "manual", "10.1.1.2", "255.0.0.0", QString(25, 'g')));
    EXPECT_EQ(vn8.last(8435).payload,
              cat({text("Wired", 64), text("manual", 16), text("10.1.1.2", 20), text("255.0.0.0", 20), Bytes(20, 'g')}));
    ASSERT_TRUE(p.setIpv6("svc", "auto", "fe80::1", "", "fe80::2"));
    Bytes v6 = vn8.last(8436).payload;
    EXPECT_EQ(Bytes(v6.begin() + 144, v6.begin() + 152), zeros(8));
    EXPECT_EQ(Bytes(v6.begin() + 152, v6.begin() + 159), Bytes({'f', 'e', '8', '0', ':', ':', '2'}));
    P22_calib_spectrum s;
    int status = 0;
    // The result is ignored because only the request matters. The second argument goes first, as
    // an unsigned 16-bit value: 65000 is 0xFDE8, sent as E8 FD. The 2 and the 1 follow the 16 zero
    // bytes.
    p.downloadCalibSpect(2, 65000, 1, s, status);
    EXPECT_EQ(vn8.last(8353).payload, cat({hex("E8FD"), zeros(16), hex("0200 0100")}));
    ASSERT_TRUE(p.setEventFilter(2));
    EXPECT_EQ(vn8.last(8016).payload, hex("02000000 00000000"));
    ASSERT_TRUE(p.emulateKey(28));
    EXPECT_EQ(vn8.last(8041).payload, hex("1C000000"));
}

TEST_F(P22Test, EveryRecordKindDownloads)
{
    Instrument<P22Protocol> vn8(23);
    ASSERT_TRUE(vn8.ready());
    struct KindCase {
        int kind, option, id, count, size;
    };
    const std::vector<KindCase> kinds = {{2, 0, 4, 1, 14351}, {3, 0, 4, 1, 5356},  {4, 0, 4, 1, 28748},
                                         {5, 0, 4, 1, 280},   {6, 0, 9, 1, 30000}, {8, 1, 0, 0, 150000},
                                         {9, 0, 4, 1, 8480},  {10, 0, 4, 1, 282},  {11, 0, 4, 1, 9356},
                                         {13, 0, 0, 10000, 52}, {14, 0, 3, 1, 14444}, {19, 0, 4, 1, 41280}};
    vn8.edit([&](orvsim::HandheldState &h) {
        // The kind seeds the pattern, so a record fetched under the wrong kind differs in content
        // as well as in size.
        for (const KindCase &k : kinds) h.store.records[{k.kind, uint32_t(k.id)}] = pattern(size_t(k.size), uint32_t(k.kind));
        for (int list : {1, 2, 3, 4, 6, 7, 8}) h.store.lists[list] = {uint32_t(list), 4};
    });
    for (const KindCase &k : kinds) {
        SCOPED_TRACE(k.kind);
        // The buffer has no spare room: a record that exactly fills it must still be accepted.
        std::vector<char> buf(size_t(k.size));
        int items = 0, bytes = -1;
        ASSERT_TRUE(vn8.protocol->txBuffDownload(k.kind, unsigned(k.option), k.id, k.count, 0, 0, &items, nullptr,
                                                 nullptr, buf.data(), int(buf.size()), &bytes));
        EXPECT_EQ(bytes, k.size);
        EXPECT_EQ(Bytes(buf.begin(), buf.end()), pattern(size_t(k.size), uint32_t(k.kind)));
        EXPECT_EQ(orvsim::getU32(vn8.last(8412).payload, 8), uint32_t(k.option));
    }
    for (int list : {1, 2, 3, 4, 6, 7, 8}) {
        // Room for the 10000 ids asked for, at 4 bytes each; the two stored ones come back as 8
        // bytes.
        char ids[40000];
        int items = 0, bytes = 0;
        ASSERT_TRUE(vn8.protocol->txBuffDownload(1, 0, list, 10000, 0, 0, &items, nullptr, nullptr, ids, sizeof ids, &bytes));
        EXPECT_EQ(items, 2);
        EXPECT_EQ(Bytes(ids, ids + bytes), orvsim::le32s({uint32_t(list), 4}));
    }
    EXPECT_TRUE(vn8.protocol->deleteRecord(0, 0, 1, 0));
    EXPECT_EQ(vn8.last(8312).payload, hex("00000000 00000000 0100 0000"));
}

TEST_F(P22Test, EventsReachTheirSignalsWithP22Records)
{
    Instrument<P22Protocol> vn8(23);
    ASSERT_TRUE(vn8.ready());
    P22Protocol &p = *vn8.protocol;
    // The spies must be connected before the first event is pushed, or early signals would go
    // uncounted.
    QSignalSpy assay(&p, &P22Protocol::assayResultsData), onfly(&p, &P22Protocol::onflyAssayResultsData),
        identify(&p, &P22Protocol::identifyResultsData), status(&p, &P22Protocol::statusData),
        spectrum(&p, &P22Protocol::accumulatedSpectrumData), hz(&p, &P22Protocol::total20HzData),
        bt(&p, &P22Protocol::btManagerData);
    PostedTypes posted(&vn8.dev);

    Bytes a(688, 0), o(688, 0);
    orvsim::putU16(a, 0, 5);
    orvsim::putU16(o, 0, 5);
    std::memcpy(a.data() + 2, "K-U-Th", 6);
    // The components start at byte 48 and take 32 bytes each, with the value 16 bytes in, so this
    // one lies at byte 96. 0x40400000 is 3.0 as a 32-bit float.
    orvsim::putU32(a, 48 + 32 + 16, 0x40400000);  // component 1's value 3.0
    Bytes ident(1463, 0);
    orvsim::putU32(ident, 4, 2);
    Bytes spec(2 + 4220, 0);
    orvsim::putU16(spec, 0, 4);
    orvsim::putU32(spec, 2, 3);
    vn8.sim.pushEvent(10014, a);
    vn8.sim.pushEvent(10017, o);
    vn8.sim.pushEvent(10014, Bytes(676, 0));  // P12's size: too short for P22, dropped
    vn8.sim.pushEvent(10009, ident);
    vn8.sim.pushEvent(10009, Bytes(1383, 0));  // dropped likewise
    vn8.sim.pushEvent(10007, Bytes(372, 1));
    vn8.sim.pushEvent(10002, spec);
    vn8.sim.pushEvent(10004, hex("10000000"));
    vn8.sim.pushEvent(10018, hex("01000000"));
    // Waits for the last event pushed, so that the exact counts below also show that the two short
    // records raised no signal.
    ASSERT_TRUE(devicetest::waitFor([&] { return bt.count() == 1; }));
    ASSERT_EQ(assay.count(), 1);
    auto r = assay[0][0].value<std::shared_ptr<P22_assay_results>>();
    EXPECT_EQ(+r->count, 5);
    EXPECT_EQ(hh::readText(r->method_name, sizeof r->method_name), "K-U-Th");
    EXPECT_FLOAT_EQ(+r->components[1].value, 3.0f);
    ASSERT_EQ(onfly.count(), 1);
    EXPECT_EQ(+onfly[0][0].value<std::shared_ptr<P22_assay_results>>()->count, 5);
    ASSERT_EQ(identify.count(), 1);
    EXPECT_EQ(+identify[0][0].value<std::shared_ptr<P22_identify_results>>()->nuclides_count, 2u);
    EXPECT_EQ(status.count(), 1);
    ASSERT_EQ(spectrum.count(), 1);
    EXPECT_EQ(spectrum[0][0].value<std::shared_ptr<Spectrum>>()->channels(), 3);
    EXPECT_EQ(hz[0][0].toInt(), 16);
    // Every event was posted for protocol type 23.
    EXPECT_EQ(posted.types, std::vector<int>(7, 23));
}

} // namespace
