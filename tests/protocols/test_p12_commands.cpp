// The P12 command set and P12Protocol's requests, byte for byte, end to end through
// the link library to the simulator.
#include "protocols/p12_comm.h"
#include "protocols/p12_protocol.h"
#include "tests/protocols/expected_tables.h"
#include "tests/protocols/hh_fixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace hhtest;
using hhtest::expectedP12;

namespace {

class P12Commands : public devicetest::DeviceTest {};

// Two passes over P12_COMMANDS: the first without waiting, to check what is sent, the second
// waiting, to check what the wrappers return for the simulator's replies.
TEST_F(P12Commands, EveryWrapperSendsItsCodeSizeAndTimeOut)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    std::memset(g_request, 0xC3, sizeof g_request);
    // The same filler for wrappers that take a plain int, so their requests also carry four C3
    // bytes.
    g_value = int(0xC3C3C3C3u);
    g_conn = hz8.dev.connId();
    const int before = hz8.sim.requestCount();

    std::vector<std::string> names;
    std::vector<int> results;
    g_wait = 0;
#define P12_CALL(name, id, code, req, rep, to, shape) HH_TEST_CALL(P12, name, shape)
    P12_COMMANDS(P12_CALL)
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(results[i], 0) << names[i];
    // Both counts are fixed, so a command added to or lost from either the macro list or the
    // expected table is noticed before the two are compared.
    ASSERT_EQ(names.size(), 99u);
    ASSERT_EQ(expectedP12().size(), 99u);
    checkSent(hz8.sim, before, names, expectedP12());
    // The transfer's info request is the value itself.
    auto info = hz8.last(8410);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(info.payload, (Bytes{0xC3, 0xC3, 0xC3, 0xC3}));

    // Waiting, each reply of the instrument's size is taken: the sizes agree.
    hz8.sim.setHandler(8021, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(); });
    // The filler also acts as a lookup key here: 16 C3 bytes as a method name and 22 as a spectrum
    // request. Records stored under those keys let both commands succeed with replies of 1012 and
    // 4270 bytes.
    hz8.edit([](orvsim::HandheldState &h) {
        h.methods[std::string(16, char(0xC3))] = Bytes(1012, 1);
        h.calib_spectra[Bytes(22, 0xC3)] = Bytes(4270, 2);
    });
    g_wait = 1;
    // The exceptions with their expected results; a name not found here must return 0.
    const std::map<std::string, int> fails = {
        {"get_serial_number", 1},  // the instrument's serial reply has 8 bytes
        {"tx_buff_get", 1},        // no transfer of that token
    };
    names.clear();
    results.clear();
    P12_COMMANDS(P12_CALL)
#undef P12_CALL
    for (size_t i = 0; i < names.size(); ++i) {
        auto f = fails.find(names[i]);
        EXPECT_EQ(results[i], f == fails.end() ? 0 : f->second) << names[i];
    }
}

// Goes through the outcomes a wrapper can have: time-out, status byte, refusal, wrong size,
// success, short chunk and missing connection. Buffers are filled with 0xEE first, so any byte a
// failed call writes would show.
TEST_F(P12Commands, WrapperResultsAndStatus)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    int conn = hz8.dev.connId();
    // 372 zero bytes are exactly the size P12_get_status expects, so without a fault the call
    // succeeds.
    hz8.edit([](orvsim::HandheldState &h) { h.records[8203] = std::vector<uint8_t>(372, 0); });

    // No answer within 1000 ms, nor when asked again once the line answered: 255,
    // the reply buffer untouched.
    hz8.sim.addFault({orvsim::FaultKind::Silence, 2, 8203, 0});
    std::vector<uint8_t> status(372, 0xEE);
    EXPECT_EQ(P12_get_status(conn, status.data(), 1), 255);
    EXPECT_EQ(status, std::vector<uint8_t>(372, 0xEE));

    // A non-zero status byte: 1, and the status pointer receives it.
    hz8.sim.addFault({orvsim::FaultKind::Status, 1, 8225, 7});
    int st = 0;
    EXPECT_EQ(P12_load_gamma_backup_params(conn, &st, 1), 1);
    EXPECT_EQ(st, 7);

    // A refusal frame with a status pointer: 1, the refusal's status byte stored.
    hz8.sim.setHandler(8345, [](orvsim::Instrument &, const orvsim::Request &) {
        // The refusal carries its own status byte, 9, to show that the wrapper passes it on even
        // though it takes no data.
        orvsim::Reply r = orvsim::Reply::refuse();
        r.status = 9;
        return r;
    });
    st = 0;
    std::vector<uint8_t> names(324, 0xEE);
    EXPECT_EQ(P12_get_calibration_method_names(conn, names.data(), &st, 1), 1);
    EXPECT_EQ(st, 9);
    EXPECT_EQ(names, std::vector<uint8_t>(324, 0xEE));

    // A reply of the wrong size is no success, and nothing of it is taken.
    hz8.sim.addFault({orvsim::FaultKind::Short, 1, 8203, 371});
    EXPECT_EQ(P12_get_status(conn, status.data(), 1), 1);
    hz8.sim.addFault({orvsim::FaultKind::Oversize, 1, 8203, 1});
    EXPECT_EQ(P12_get_status(conn, status.data(), 1), 1);
    EXPECT_EQ(status, std::vector<uint8_t>(372, 0xEE));
    // The faults are used up, so the same call now succeeds and replaces all of the 0xEE filler.
    EXPECT_EQ(P12_get_status(conn, status.data(), 1), 0);
    EXPECT_EQ(status, std::vector<uint8_t>(372, 0));

    // A chunk reply is as long as its data: the raw chunk wrapper takes it.
    hz8.edit([](orvsim::HandheldState &h) {
        h.store.records[{3, 1}] = Bytes(10, 7);
        h.store.full_chunks = false;
    });
    // The preparation is made of little-endian words: 3 in the first and 1 in the third select the
    // record stored as {3, 1} above.
    uint8_t info[8], prep[68] = {3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, prepRep[68], chunk[12] = {0};
    ASSERT_EQ(P12_tx_buff_info(conn, 0, info, 1), 0);
    ASSERT_EQ(P12_tx_buff_prepare(conn, prep, prepRep, 1), 0);
    // The second word of the info reply is the transfer's token and must be repeated in the chunk
    // request, so the order is info, prepare, get.
    std::memcpy(chunk + 4, info + 4, 4);
    std::vector<uint8_t> rep(8178, 0xEE);
    st = -1;
    EXPECT_EQ(P12_tx_buff_get(conn, chunk, rep.data(), &st, 1), 0);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(rep[0], 10);
    EXPECT_EQ(rep[8 + 9], 7);
    // The reply starts with the length, 10, and the data begins at offset 8. Byte 17 is the last
    // one written, and byte 18 still holds the filler.
    EXPECT_EQ(rep[8 + 10], 0xEE);

    // A connection that is not there.
    EXPECT_NE(P12_get_status(-1, status.data(), 1), 0);
    // A value of 0 is still sent as four zero bytes, not as an empty request.
    EXPECT_EQ(P12_tx_buff_info(conn, 0, g_reply, 1), 0);
    EXPECT_EQ(hz8.last(8410).payload, (Bytes{0, 0, 0, 0}));
}

TEST_F(P12Commands, IdentifiedByItsSerialLetter)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    EXPECT_EQ(hz8.dev.type(), 12);
    EXPECT_EQ(hz8.protocol->type(), 12);
    EXPECT_EQ(PXX_get_cmd_num_try(hz8.dev.connId()), 3);

    // A serial of another letter is not P12, though the test leaves its type and tries.
    uint8_t frame[32];
    // Builds a serial number reply by hand, so the probe can be tested with a letter the simulated
    // instrument does not have.
    int n = PXX_build_frame(frame, sizeof frame, 9007, 0, "H1234567", 8);
    ASSERT_GT(n, 0);
    int type = 0;
    // The return value alone tells whether the instrument matched; type is 12 even after this 0.
    EXPECT_EQ(P12_test_probe(hz8.dev.connId(), reinterpret_cast<const PXX_frame *>(frame), &type, 0), 0);
    EXPECT_EQ(type, 12);
    n = PXX_build_frame(frame, sizeof frame, 9007, 0, "C1234567", 8);
    EXPECT_EQ(P12_test_probe(hz8.dev.connId(), reinterpret_cast<const PXX_frame *>(frame), &type, 0), 1);
}

// One method call and the request it must send.
struct Case {
    const char *what;
    std::function<bool(P12Protocol &)> call;
    int code;
    Bytes payload;
};

// The expected setIpv4 request for a 70-letter service name: cut to 64 bytes without a terminator,
// then 16 zeros for the empty method and three 20-byte addresses, 140 bytes in all.
Bytes ipv4Service70()
{
    return cat({Bytes(64, 'S'), zeros(16), text("10.0.0.2", 20), text("255.255.255.0", 20), text("10.0.0.1", 20)});
}

TEST_F(P12Commands, MethodRequestsByteForByte)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    P12_spectrum_data spectrum;
    // Fields not set below keep 0x77, which shows which of them are copied into the upload and
    // where.
    std::memset(&spectrum, 0x77, sizeof spectrum);
    spectrum.channels = 3;
    // Every byte of the two times differs from its neighbours, so a swapped or shifted copy cannot
    // match.
    spectrum.clock_time = 0x1122334455667788ull;
    spectrum.live_time = 0x0102030405060708ull;
    spectrum.counts[0] = 10;
    spectrum.counts[1] = 20;
    spectrum.counts[2] = 30;
    // 174 bytes of head and 1024 counts of 4 bytes make 4270. Only three channels are used, and
    // the rest must be sent as zeros, not as the 0x77 left in the source record.
    Bytes upload(4270, 0);
    upload[0] = 0xEA, upload[1] = 0xFD;  // slot 65002
    std::memcpy(upload.data() + 2, "Uranium", 7);
    upload[18] = 1;  // layout 1
    upload[50] = 3;
    upload[54] = upload[55] = 0x77; // the FWHM, at its place
    std::memcpy(upload.data() + 156, &spectrum.clock_time, 8);
    std::memcpy(upload.data() + 164, &spectrum.live_time, 8);
    upload[174] = 10, upload[178] = 20, upload[182] = 30;

    // Many arguments are larger than their fields on purpose. setInhibition(0x1234, 0x10005) sends
    // 3412 0500, since only the low 16 bits fit, and connectWifi loses the high part of 0x10002 in
    // the same way. For setLeds, argument bit 0 sets 02 in the second byte and bit 1 adds 40 to
    // the first, which is 01 even for 0. updateCloudAssayId(1, 2, 3) sends its numbers in the
    // order 1, 3, 2.
    const std::vector<Case> cases = {
        {"setLeds(1)", [](P12Protocol &p) { return p.setLeds(1); }, 8301, hex("01 02 00 00")},
        {"setLeds(2)", [](P12Protocol &p) { return p.setLeds(2); }, 8301, hex("41 00 00 00")},
        {"setLeds(3)", [](P12Protocol &p) { return p.setLeds(3); }, 8301, hex("41 02 00 00")},
        {"setLeds(0)", [](P12Protocol &p) { return p.setLeds(0); }, 8301, hex("01 00 00 00")},
        {"emulateKey", [](P12Protocol &p) { return p.emulateKey(103); }, 8041, hex("67 00 00 00")},
        {"startAccumulatedSpectrum", [](P12Protocol &p) { return p.startAccumulatedSpectrum(300); }, 8307,
         hex("2C 01 00 00")},
        {"setBgStab", [](P12Protocol &p) { return p.setBgStab(1); }, 8211, hex("01 00 00 00")},
        {"setEventFilter", [](P12Protocol &p) { return p.setEventFilter(4); }, 8016, hex("04000000 00000000")},
        {"setInhibition", [](P12Protocol &p) { return p.setInhibition(0x1234, 0x10005); }, 8018, hex("3412 0500")},
        {"setAdcParameter", [](P12Protocol &p) { return p.setAdcParameter(7, -1); }, 8420,
         hex("07000000 FFFFFFFF")},
        {"assignNote", [](P12Protocol &p) { return p.assignNote(1, 2); }, 8315, hex("01000000 02000000")},
        {"setGuiSerial", [](P12Protocol &p) { return p.setGuiSerial("C123456789"); }, 8011, text("C1234567", 8)},
        {"removeWifi", [](P12Protocol &p) { return p.removeWifi("home"); }, 8432, text("home", 255)},
        {"writeLog", [](P12Protocol &p) { return p.writeLog(QString(300, 'x')); }, 8510, Bytes(255, 'x')},
        {"connectWifi", [](P12Protocol &p) { return p.connectWifi("net", 0x10002); }, 8427,
         cat({hex("0200"), text("net", 255)})},
        {"setAutoconnect", [](P12Protocol &p) { return p.setAutoconnect("net", 1); }, 8438,
         cat({text("net", 64), hex("0100")})},
        {"setIpv4", [](P12Protocol &p) {
             return p.setIpv4(QString(70, 'S'), "", "10.0.0.2", "255.255.255.0", "10.0.0.1");
         }, 8435, ipv4Service70()},
        {"setIpv6", [](P12Protocol &p) { return p.setIpv6("a", QString(20, 'b'), "c", "", "e"); }, 8436,
         cat({text("a", 64), Bytes(16, 'b'), text("c", 64), zeros(8), text("e", 64), zeros(16)})},
        {"setNameServers", [](P12Protocol &p) { return p.setNameServers("", "8.8.8.8"); }, 8437,
         cat({text("8.8.8.8", 20), zeros(32)})},
        {"saveCalibLog", [](P12Protocol &p) { return p.saveCalibLog(5, "done"); }, 8320,
         cat({zeros(4), hex("FFFFFFFF"), hex("05000000"), zeros(12), text("done", 256)})},
        {"setAssayCoreDepth", [](P12Protocol &p) { return p.setAssayCoreDepth(0.5f); }, 8551,
         cat({hex("0000003F"), zeros(64)})},
        {"updateCloudAssayId", [](P12Protocol &p) {
             int st = 0;
             return p.updateCloudAssayId(1, 2, 3, &st);
         }, 8565, cat({hex("01000000 03000000 02000000"), zeros(252)})},
        {"btConnect", [](P12Protocol &p) { return p.btConnect(2, "00:11:22:33:44:55"); }, 8573,
         cat({hex("02000000"), text("00:11:22:33:44:55", 32)})},
        {"saveCalibSpect", [](P12Protocol &p) {
             int st = 0;
             return p.saveCalibSpect("Th", 3, 4, st);
         }, 8350, cat({hex("0300"), text("Th", 16), hex("0400 0000")})},
        {"getCalibMethods", [](P12Protocol &p) {
             P12_calibration_methods m;
             int st = 0;
             // The result is ignored, so this case judges only the request and does not depend on
             // such a method being stored.
             p.getCalibMethods(QString(20, 'M'), m, st);
             return true;
         }, 8346, Bytes(16, 'M')},
        {"downloadCalibSpect", [](P12Protocol &p) {
             P12_calib_spectrum s;
             int st = 0;
             p.downloadCalibSpect(3, 65000, 1, s, st);
             return true;
         }, 8353, cat({hex("E8FD"), zeros(16), hex("0300 0100")})},
        {"uploadCalibSpect", [spectrum](P12Protocol &p) {
             // The lambda captures a copy of the spectrum, so the channel count changed further
             // down does not affect this case.
             int st = 0;
             return p.uploadCalibSpect(spectrum, "Uranium", 65002, 1, st);
         }, 8352, upload},
        {"deleteRecord purge", [](P12Protocol &p) { return p.deleteRecord(0, 0, 1, 1); }, 8312,
         hex("00000000 00000000 0100 0100")},
        {"deleteRecord one", [](P12Protocol &p) { return p.deleteRecord(11, 0x0102, 0x10000, 0); }, 8312,
         hex("0B000000 02010000 0000 0000")},
        {"getVirtualComponents", [](P12Protocol &p) {
             P12_virtual_components v;
             return p.getVirtualComponents(2, &v);
         }, 8560, hex("02000000")},
        {"getExpandedStabSpect", [](P12Protocol &p) {
             // Taken from the heap because the record is large: the reply has 6124 bytes.
             auto d = std::make_unique<P12_expanded_spectrum_data>();
             return p.getExpandedStabSpect(77, d.get());
         }, 8530, hex("4D000000")},
        {"getNuclideLibrary", [](P12Protocol &p) {
             auto e = std::make_unique<P12_nuclib_entry>();
             return p.getNuclideLibrary(e.get(), 9);
         }, 8480, hex("09000000")},
        {"stopAssay", [](P12Protocol &p) { return p.stopAssay(); }, 8310, {}},
        {"startAssay", [](P12Protocol &p) { return p.startAssay(); }, 8309, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int before = hz8.sim.requestCount(c.code);
        EXPECT_TRUE(c.call(*hz8.protocol));
        // Exactly one request must have gone out. This matters most for calls without a payload,
        // such as stopAssay, where last() would return an empty payload even if nothing had been
        // sent.
        ASSERT_EQ(hz8.sim.requestCount(c.code), before + 1);
        EXPECT_EQ(hz8.last(c.code).payload, c.payload);
    }

    // getLeds sends nothing.
    int all = hz8.sim.requestCount();
    EXPECT_FALSE(hz8.protocol->getLeds());
    EXPECT_EQ(hz8.sim.requestCount(), all);
    // A spectrum of more channels than the record holds is not sent.
    spectrum.channels = 1025;
    int st = 0;
    EXPECT_FALSE(hz8.protocol->uploadCalibSpect(spectrum, "Uranium", 1, 0, st));
    EXPECT_EQ(hz8.sim.requestCount(), all);
}

// Plants replies in the simulator and reads them back through the protocol's methods, then refuses
// every request to see what happens to the caller's variables.
TEST_F(P12Commands, RepliesReachTheCallersRecords)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    P12_memory_usage usage;
    std::memset(&usage, 0, sizeof usage);
    usage.ident_1 = 5;
    usage.assay_2 = 9;
    Bytes versions(415, 0);
    std::memcpy(versions.data(), "0.52", 4);
    hz8.edit([&](orvsim::HandheldState &h) {
        h.records[8001] = versions;
        h.records[8319] = bytesOf(usage);
        h.records[8015] = hex("07000000 FFFFFFFF");
        h.records[8017] = hex("3412 FFFF");
        h.records[8204] = hex("01000000");
        // Keyed by command code and requested value, so prepareNoteDB must send 4 to get 0x2A = 42
        // back.
        h.indexed[{8334, 4}] = hex("2A000000");
    });
    P12_versions v;
    ASSERT_TRUE(hz8.protocol->getVersions(v));
    EXPECT_EQ(hh::readText(v.text, sizeof v.text), "0.52");
    P12_memory_usage u;
    ASSERT_TRUE(hz8.protocol->getMemoryUsage(u));
    // The unary plus makes a temporary, so EXPECT_EQ does not bind a reference to the record's
    // field.
    EXPECT_EQ(+u.ident_1, 5u);
    EXPECT_EQ(+u.assay_2, 9u);

    int f = -1, a = -1, b = -1, g = -1, n = -1;
    EXPECT_TRUE(hz8.protocol->getEventFilter(f));
    EXPECT_EQ(f, 7);
    EXPECT_TRUE(hz8.protocol->getInhitibion(a, b));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0xFFFF);  // zero-extended
    EXPECT_TRUE(hz8.protocol->getGpsPower(g));
    EXPECT_EQ(g, 1);
    EXPECT_TRUE(hz8.protocol->prepareNoteDB(4, n));
    EXPECT_EQ(n, 42);

    // After a failure the filter and the inhibition read 0; other outputs keep theirs.
    hz8.sim.addFault({orvsim::FaultKind::Refuse, -1, -1, 0});
    EXPECT_FALSE(hz8.protocol->getEventFilter(f));
    EXPECT_EQ(f, 0);
    EXPECT_FALSE(hz8.protocol->getInhitibion(a, b));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(hz8.protocol->getGpsPower(g));
    EXPECT_EQ(g, 1);
    // Refilled so that the text of the earlier successful call cannot be mistaken for an untouched
    // record.
    std::memset(&v, 0x5A, sizeof v);
    EXPECT_FALSE(hz8.protocol->getVersions(v));
    EXPECT_EQ(uint8_t(v.text[0]), 0x5A);
}

// A protocol that was not registered with a device has no connection. Its calls must return false,
// yet the type is already known.
TEST_F(P12Commands, UnboundObjectFailsWithoutSending)
{
    P12Protocol p;
    EXPECT_EQ(p.type(), 12);
    P12_params params;
    EXPECT_FALSE(p.getParams(params));
    EXPECT_FALSE(p.powerOff());
    EXPECT_FALSE(p.setIpv4("a", "b", "c", "d", "e"));
    char buf[16];
    int items = 5, bytes = 5;
    // The two counts that are not wanted may be null, while those supplied are set to 0 and not
    // left at 5.
    EXPECT_FALSE(p.txBuffDownload(1, 0, 2, 10000, 0, 0, &items, nullptr, nullptr, buf, sizeof buf, &bytes));
    EXPECT_EQ(items, 0);
    EXPECT_EQ(bytes, 0);
    EXPECT_FALSE(p.deleteRecord(1, 1, 0, 0));
}

} // namespace
