// P11 (PL-2, device type 11) end to end: identification, its own command table, its
// requests, users with their passwords, its transfer variant and its events.
#include "link/log.h"
#include "protocols/p11_protocol.h"
#include "tests/protocols/hh_fixture.h"
#include "tests/protocols/wrapper_table.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <mutex>

using namespace hhtest;

namespace {

class P11Test : public devicetest::DeviceTest {};

// P11's own numbers, kept apart from P12's because a shared code or name need not mean the same
// request. Code 8460 is modify_user with 108 bytes here and set_lookup_table with 4 bytes in P12;
// get_gps_power has an 8-byte reply here and a 4-byte one there; set_params has 1000 ms here and
// 8000 ms there.
const std::map<std::string, Row> &expectedP11()
{
    static const std::map<std::string, Row> t = {
        {"emulate_key", {8041, 4, 0, 1000}}, {"set_leds", {8301, 4, 0, 1000}}, {"get_leds", {8302, 0, 4, 1000}},
        {"set_params", {8202, 1408, 0, 1000}}, {"get_params", {8201, 0, 1408, 1000}},
        {"get_status", {8203, 0, 356, 1000}}, {"power_off", {8400, 0, 0, 1000}}, {"restart", {8021, 0, 0, 1000}},
        {"clear_accumulated_spectrum", {8306, 0, 0, 1000}}, {"start_accumulated_spectrum", {8307, 6, 0, 1000}},
        {"stop_accumulated_spectrum", {8308, 0, 0, 1000}}, {"store_measurement", {8310, 4, 0, 1000}},
        {"get_identify_results", {8326, 0, 0, 1000}}, {"setup_display", {8031, 4, 0, 1000}},
        {"set_gui_serial", {8011, 8, 0, 1000}}, {"get_time", {8002, 0, 24, 1000}}, {"set_time", {8003, 24, 0, 1000}},
        {"get_date", {8012, 0, 24, 1000}}, {"set_date", {8013, 24, 0, 1000}}, {"welcome", {8401, 0, 0, 1000}},
        {"get_versions", {8001, 0, 447, 1000}}, {"get_serial_number", {8007, 0, 8, 1000}},
        {"get_gps_power", {8204, 0, 8, 1000}}, {"set_gps_power", {8205, 8, 0, 1000}},
        {"record_survey", {8311, 8, 0, 1000}}, {"reacquire_background", {8210, 0, 0, 1000}},
        {"confirm_alarms", {8215, 8, 0, 1000}}, {"start_record_audio", {8330, 0, 8, 1000}},
        {"stop_record_audio", {8331, 0, 0, 1000}}, {"play_audio", {8332, 4, 0, 1000}},
        {"stop_audio", {8333, 0, 0, 1000}}, {"set_adc_param", {8420, 8, 0, 1000}},
        {"assign_note", {8315, 8, 0, 1000}}, {"get_motion_sensor_data", {8421, 0, 44, 1000}},
        {"set_event_filter", {8016, 4, 0, 1000}}, {"get_event_filter", {8015, 0, 4, 1000}},
        {"tx_buff_info", {8410, 4, 8, 3000}}, {"tx_buff_prepare", {8411, 68, 68, 20000}},
        {"tx_buff_get", {8412, 12, 8178, 3000}}, {"delete_record_id", {8312, 12, 0, 1000}},
        {"set_inhibition", {8018, 4, 0, 1000}}, {"get_inhibition", {8017, 0, 4, 1000}},
        {"wifi_scan", {8431, 0, 0, 1000}}, {"get_wifi_ipv4_list", {8425, 255, 1653, 1000}},
        {"get_wifi_ipv6_list", {8426, 255, 1837, 1000}}, {"get_usb_gadget_list", {8424, 0, 2117, 1000}},
        {"connect_wifi", {8427, 257, 0, 1000}}, {"remove_wifi", {8432, 255, 0, 1000}},
        {"set_wifi", {8428, 4, 0, 1000}}, {"set_passphrase", {8429, 255, 0, 1000}},
        {"set_ipv4", {8435, 140, 0, 1000}}, {"set_ipv6", {8436, 232, 0, 1000}},
        {"set_nameservers", {8437, 52, 0, 1000}}, {"set_wifi_autoconnect", {8438, 66, 0, 1000}},
        {"prepare_note_db", {8334, 4, 4, 1000}}, {"save_calib_log", {8320, 280, 0, 1000}},
        {"check_calib_date", {8321, 4, 10, 1000}}, {"get_memory_usage", {8319, 0, 88, 1000}},
        {"set_default_params", {8220, 0, 0, 1000}}, {"load_default_params", {8221, 0, 0, 1000}},
        {"start_cs_calibration", {8340, 0, 0, 1000}}, {"stop_cs_calibration", {8341, 0, 0, 1000}},
        {"set_stabilization", {8350, 4, 0, 1000}}, {"export_data", {8450, 4, 0, 1000}},
        {"store_metadata", {8309, 82, 0, 1000}}, {"modify_user", {8460, 108, 0, 1000}},
        {"set_logged_user", {8465, 4, 0, 1000}}, {"get_logged_user", {8466, 0, 4, 1000}},
        {"check_mass_storage", {8470, 0, 0, 1000}}, {"format_mass_storage", {8471, 0, 0, 1000}},
        {"list_file", {8480, 4, 1348, 1000}}, {"upload_params_from_file", {8485, 64, 4, 1000}},
        {"upload_nuclib_from_file", {8486, 64, 4, 1000}}, {"remove_db", {8490, 0, 0, 1000}},
    };
    return t;
}

TEST_F(P11Test, IdentifiedByLetterB)
{
    Instrument<P11Protocol> pl2(11);
    ASSERT_TRUE(pl2.ready());
    EXPECT_EQ(pl2.dev.type(), 11);
    EXPECT_EQ(pl2.protocol->type(), 11);
    // Three tries per command is the setting the connection must have once the device is
    // identified as this type.
    EXPECT_EQ(PXX_get_cmd_num_try(pl2.dev.connId()), 3);
}

// Runs the whole command list twice. The first pass does not wait for replies and checks what went
// out; the second waits and checks the returned results, which also shows that the reply sizes
// agree with the simulator.
TEST_F(P11Test, EveryWrapperSendsItsCodeSizeAndTimeOut)
{
    Instrument<P11Protocol> pl2(11);
    ASSERT_TRUE(pl2.ready());
    // A non-zero filler makes payload bytes recognisable, but it also stands in for real field
    // values, which is why some commands are refused in the waiting pass.
    std::memset(g_request, 0xC3, sizeof g_request);
    g_conn = pl2.dev.connId();
    g_wait = 0;
    // Taken after connecting, so checkSent skips whatever was sent to identify and bind the
    // device.
    int before = pl2.sim.requestCount();
    std::vector<std::string> names;
    std::vector<int> results;
// The call macro fills the local vectors names and results, so both must exist under these names
// wherever the list is expanded.
#define P11_CALL(name, id, code, req, rep, to, shape) HH_TEST_CALL(P11, name, shape)
    P11_COMMANDS(P11_CALL)
    EXPECT_EQ(names.size(), 74u);
    // The names are in call order, which lets checkSent pair each one with the request recorded at
    // that position after `before`.
    checkSent(pl2.sim, before, names, expectedP11());

    // Replaces the simulator's own handling of restart with a plain OK, so the waiting pass gets
    // an ordinary answer for it.
    pl2.sim.setHandler(8021, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(); });
    g_wait = 1;
    // Both vectors are emptied together, since the loop below reads them with one index.
    names.clear();
    results.clear();
    P11_COMMANDS(P11_CALL)
#undef P11_CALL
    // Refused: tx_buff_get, and modify_user, whose filler bytes name no operation the
    // instrument knows (0 creates a user, 1 modifies one).
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(results[i], names[i] == "tx_buff_get" || names[i] == "modify_user" ? 1 : 0) << names[i];
    // The prepare wrapper hands back the reply header's result field.
    pl2.edit([](orvsim::HandheldState &h) {
        h.store.faults = {{orvsim::TxStep::Prepare, 0, orvsim::TxFault::ResultField, 0x1234}};
    });
    g_status = 0;
    // The wrapper returns 0 although the result field is not zero: it only reports the field and
    // leaves the judgement to its caller. txBuffDownload is the caller that insists on zero.
    EXPECT_EQ(P11_tx_buff_prepare(g_conn, g_request, g_reply, &g_status, 1), 0);
    EXPECT_EQ(g_status, 0x1234);
}

// A method call with the code and payload it must produce. The anonymous namespace keeps this type
// apart from the one of the same name in the P12 test.
struct Case {
    const char *what;
    std::function<bool(P11Protocol &)> call;
    int code;
    Bytes payload;
};

TEST_F(P11Test, OwnRequestsByteForByte)
{
    Instrument<P11Protocol> pl2(11);
    ASSERT_TRUE(pl2.ready());
    Bytes params(1408, 0);
    // 120 is 0x78, the value that must turn up as 78000000 when a spectrum is started with a time
    // of -1.
    orvsim::putU16(params, 0, 120);  // identify time
    pl2.edit([&](orvsim::HandheldState &h) { h.records[8201] = params; });
    // Integers go out low byte first and text fills fixed fields. startAccumulatedSpectrum(1, 300)
    // puts the time first, 300 = 0x012C as 2C010000, then the flag as 0100. In setIpv4 the 20
    // letters are cut to a 16-byte field, for 64 + 16 + 3 * 20 = 140 bytes. In setIpv6 the long
    // texts stop at 30 and 32 characters although their fields are 64 bytes wide, for 232 in
    // total. The 300-letter passphrase is cut to 255 with no terminator.
    const std::vector<Case> cases = {
        {"startAccumulatedSpectrum(0, 0)", [](P11Protocol &p) { return p.startAccumulatedSpectrum(0, 0); }, 8307,
         zeros(6)},
        {"startAccumulatedSpectrum(1, 300)", [](P11Protocol &p) { return p.startAccumulatedSpectrum(1, 300); },
         8307, hex("2C010000 0100")},
        {"startAccumulatedSpectrum(1, -1)", [](P11Protocol &p) { return p.startAccumulatedSpectrum(1, -1); },
         8307, hex("78000000 0100")},
        {"setGpsPower", [](P11Protocol &p) { return p.setGpsPower(1); }, 8205, hex("01000000 00000000")},
        {"recordSurvey", [](P11Protocol &p) { return p.recordSurvey(1); }, 8311, hex("01000000 00000000")},
        {"setEventFilter", [](P11Protocol &p) { return p.setEventFilter(0xffff); }, 8016, hex("FFFF0000")},
        {"setIpv4", [](P11Protocol &p) { return p.setIpv4("svc", QString(20, 'm'), "a", "b", "c"); }, 8435,
         cat({text("svc", 64), Bytes(16, 'm'), text("a", 20), text("b", 20), text("c", 20)})},
        {"setIpv6", [](P11Protocol &p) { return p.setIpv6("s", "m", QString(40, 'x'), "d", QString(40, 'y')); },
         8436, cat({text("s", 64), text("m", 16), Bytes(30, 'x'), zeros(34), text("d", 8), Bytes(32, 'y'), zeros(32),
                    zeros(16)})},
        {"setPassphrase", [](P11Protocol &p) { return p.setPassphrase(QString(300, 'p')); }, 8429, Bytes(255, 'p')},
        {"storeMeasurement", [](P11Protocol &p) { return p.storeMeasurement(2); }, 8310, hex("02000000")},
        {"setStabilization", [](P11Protocol &p) { return p.setStabilization(1); }, 8350, hex("01000000")},
        {"exportData", [](P11Protocol &p) { return p.exportData(3); }, 8450, hex("03000000")},
        {"setLoggedUser", [](P11Protocol &p) { return p.setLoggedUser(4); }, 8465, hex("04000000")},
        {"paramsListFiles", [](P11Protocol &p) {
             // Only a place for the reply. The two list methods share code 8480 and differ in the
             // selector they send, 1 for parameters and 2 for the nuclide library.
             P11_list_files l;
             return p.paramsListFiles(&l);
         }, 8480, hex("01000000")},
        {"nuclibListFiles", [](P11Protocol &p) {
             P11_list_files l;
             return p.nuclibListFiles(&l);
         }, 8480, hex("02000000")},
        {"uploadParamsFromFile", [](P11Protocol &p) {
             int answer = 0;
             return p.uploadParamsFromFile("field.par", &answer);
         }, 8485, text("field.par", 64)},
        {"identifyResults", [](P11Protocol &p) { return p.identifyResults(); }, 8326, {}},
        {"deleteRecord purge", [](P11Protocol &p) { return p.deleteRecord(0, 0, 1, 1); }, 8312,
         hex("00000000 00000000 0100 0100")},
    };
    // The cases run in order on one connection, and the trace names the one that failed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.call(*pl2.protocol));
        // Looking up the latest request by code matters for the -1 case, which also reads the
        // parameters under 8201 on the way.
        EXPECT_EQ(pl2.last(c.code).payload, c.payload);
    }
    // Without the parameters nothing is sent for the identify time.
    int starts = pl2.sim.requestCount(8307);
    // Refuses the next 8201 request once. One refusal is enough to fail the call, so it is not
    // retried.
    pl2.sim.addFault({orvsim::FaultKind::Refuse, 1, 8201, 0});
    EXPECT_FALSE(pl2.protocol->startAccumulatedSpectrum(1, -1));
    EXPECT_EQ(pl2.sim.requestCount(8307), starts);
}

// The outputs start at -1, so a value that was never written cannot pass for a reply. The second
// half refuses everything and shows that the methods differ in what they leave in the caller's
// variable.
TEST_F(P11Test, RepliesAndTheirFailures)
{
    Instrument<P11Protocol> pl2(11);
    ASSERT_TRUE(pl2.ready());
    pl2.edit([](orvsim::HandheldState &h) {
        // The reply has two 32-bit words. Filling the second with ones shows that the state is
        // taken from the first alone.
        h.records[8204] = hex("01000000 FFFFFFFF");
        h.records[8015] = hex("05000000");
        h.records[8466] = hex("09000000");
        h.records[8485] = hex("2A000000");
    });
    int g = -1, f = -1, u = -1, a = -1;
    EXPECT_TRUE(pl2.protocol->getGpsPower(g));
    EXPECT_EQ(g, 1);
    EXPECT_TRUE(pl2.protocol->getEventFilter(f));
    EXPECT_EQ(f, 5);
    EXPECT_TRUE(pl2.protocol->getLoggedUser(&u));
    EXPECT_EQ(u, 9);
    EXPECT_TRUE(pl2.protocol->uploadParamsFromFile("x", &a));
    EXPECT_EQ(a, 42);
    // The two -1 values lift the limits on count and code, so every later request in this test is
    // refused.
    pl2.sim.addFault({orvsim::FaultKind::Refuse, -1, -1, 0});
    EXPECT_FALSE(pl2.protocol->getGpsPower(g));
    EXPECT_EQ(g, 0);  // read through a zeroed buffer
    EXPECT_FALSE(pl2.protocol->getEventFilter(f));
    EXPECT_EQ(f, 5);  // kept
}

// Log lines, to look for secrets in.
std::mutex g_log_lock;
// Shared by the log callback and the test body; hold g_log_lock for any access.
std::string g_log;
int collect(const char *module, int, const char *text)
{
    // Log lines may arrive on a thread other than the test's, hence the lock. Null module or text
    // is turned into an empty string, because building a std::string from null is undefined.
    std::lock_guard<std::mutex> g(g_log_lock);
    g_log += std::string(module ? module : "") + ":" + (text ? text : "") + "\n";
    return 0;
}

// Follows one user record out and back with the log captured throughout. It covers a successful
// send, a failed and a successful download and a refused send, since failures are where a record
// could end up in a log line.
TEST_F(P11Test, UsersTravelWholeAndTheirPasswordsAreNeverLogged)
{
    Instrument<P11Protocol> pl2(11);
    ASSERT_TRUE(pl2.ready());
    // Set before the password first exists in a record, so no line that could hold it is missed.
    log_redirect(collect);
    P11_users_entry user;
    std::memset(&user, 0, sizeof user);
    hh::putText(user.name, 32, "Alice");
    hh::putText(user.phone, 32, "+44 1234");
    hh::putText(user.password, 32, "Zebra-Quartz-77");
    user.operation = 0;
    ASSERT_TRUE(pl2.protocol->modifyUser(&user));
    Bytes sent = pl2.last(8460).payload;
    ASSERT_EQ(sent.size(), 108u);
    // The name, phone and password follow one another in 32-byte fields from offset 8, so they end
    // at 40, 72 and 104 of the 108 bytes.
    EXPECT_EQ(Bytes(sent.begin() + 8, sent.begin() + 40), text("Alice", 32));
    EXPECT_EQ(Bytes(sent.begin() + 40, sent.begin() + 72), text("+44 1234", 32));
    EXPECT_EQ(Bytes(sent.begin() + 72, sent.begin() + 104), text("Zebra-Quartz-77", 32));

    // The stored user comes back whole (kind 13); the transfer fails on its way once.
    Bytes stored = sent;
    // The first word is the record's number, set to 3 to agree with the key it is stored under.
    orvsim::putU32(stored, 0, 3);
    pl2.edit([&](orvsim::HandheldState &h) {
        h.store.lists[10] = {3};
        h.store.records[{13, 3}] = stored;
        h.store.faults = {{orvsim::TxStep::Chunk, 0, orvsim::TxFault::Short, 50}};
    });
    P11_users_entry back;
    int bytes = -1;
    // The short chunk makes the whole download fail and sets the byte count to 0. The fault is
    // then used up, so the same call succeeds next.
    EXPECT_FALSE(pl2.protocol->txBuffDownload(13, 0, 3, 1, 0, 0, nullptr, nullptr, nullptr,
                                              reinterpret_cast<char *>(&back), sizeof back, &bytes));
    EXPECT_EQ(bytes, 0);
    ASSERT_TRUE(pl2.protocol->txBuffDownload(13, 0, 3, 1, 0, 0, nullptr, nullptr, nullptr,
                                             reinterpret_cast<char *>(&back), sizeof back, &bytes));
    EXPECT_EQ(bytes, 108);
    EXPECT_EQ(hh::readText(back.password, 32), "Zebra-Quartz-77");
    P11_wipe_user(&back);
    // Compares the whole object, so wiping has to clear every byte of the record and not just the
    // password.
    EXPECT_EQ(bytesOf(back), zeros(108));
    // A refused user: reported, and logged without the record.
    pl2.sim.addFault({orvsim::FaultKind::Status, 1, 8460, 4});
    EXPECT_FALSE(pl2.protocol->modifyUser(&user));
    // Collecting stops before the lock is taken. A log line from this thread while the guard is
    // held would make collect lock the same non-recursive mutex again.
    log_redirect(nullptr);
    std::lock_guard<std::mutex> g(g_log_lock);
    // Also proves that the collector was working; with an empty log the next check would mean
    // nothing.
    EXPECT_NE(g_log.find("failed"), std::string::npos);  // the short chunk was logged
    // Searching for the first part of the password also catches a line that was cut short.
    EXPECT_EQ(g_log.find("Zebra"), std::string::npos);
}

TEST_F(P11Test, TheTransferWantsAZeroResultField)
{
    Instrument<P11Protocol> pl2(11);
    ASSERT_TRUE(pl2.ready());
    // A chunk reply has at most 8178 bytes, so 17264 bytes need at least three and the joining of
    // chunks is tested too.
    const Bytes ident = pattern(17264, 51);
    pl2.edit([&](orvsim::HandheldState &h) {
        h.store.lists[2] = {5};
        h.store.records[{2, 5}] = ident;
        h.store.faults = {{orvsim::TxStep::Prepare, 0, orvsim::TxFault::ResultField, 1}};
    });
    std::vector<char> buf(ident.size());
    // -7 tells an output that was set to 0 from one that was not touched.
    int items = -7, c2 = -7, c3 = -7, bytes = -7;
    EXPECT_FALSE(pl2.protocol->txBuffDownload(2, 0, 5, 1, 0, 0, &items, &c2, &c3, buf.data(), int(buf.size()), &bytes));
    EXPECT_EQ(items, 0);
    EXPECT_EQ(c2, 0);
    EXPECT_EQ(c3, 0);
    EXPECT_EQ(bytes, -7);  // left alone when the preparation failed
    // No chunk was requested: a non-zero result in the preparation ends the transfer there.
    EXPECT_EQ(pl2.sim.requestCount(8412), 0);

    ASSERT_TRUE(pl2.protocol->txBuffDownload(2, 0, 5, 1, 0, 0, &items, &c2, &c3, buf.data(), int(buf.size()), &bytes));
    EXPECT_EQ(bytes, int(ident.size()));
    EXPECT_EQ(Bytes(buf.begin(), buf.end()), ident);
    // Every list and kind of the PL-2, whole.
    const std::vector<std::pair<int, int>> kinds = {{3, 3676}, {4, 13560}, {5, 280}, {6, 125000}, {8, 160000},
                                                    {9, 3864}, {10, 282}, {13, 108}, {14, 26}, {15, 82}};
    pl2.edit([&](orvsim::HandheldState &h) {
        // The kind serves as the seed, so data returned for the wrong kind would not match. Kind 8
        // is stored under record 0, the others under 1.
        for (auto k : kinds) h.store.records[{k.first, k.first == 8 ? 0u : 1u}] = pattern(size_t(k.second), uint32_t(k.first));
    });
    for (auto k : kinds) {
        SCOPED_TRACE(k.first);
        std::vector<char> b(size_t(k.second));
        // Kind 8 is requested with 0 as third and fourth argument, to match its record number. Its
        // 160000 bytes need at least 20 chunk replies.
        ASSERT_TRUE(pl2.protocol->txBuffDownload(k.first, 0, k.first == 8 ? 0 : 1, k.first == 8 ? 0 : 1, 0, 0,
                                                 nullptr, nullptr, nullptr, b.data(), int(b.size()), &bytes));
        EXPECT_EQ(Bytes(b.begin(), b.end()), pattern(size_t(k.second), uint32_t(k.first)));
    }
}

// Builds a spectrum event: a 228-byte head, then one 32-bit count per channel with the value 2 *
// i. With n = 1024 that is 228 + 4096 = 4324 bytes, and the last count is 2046.
Bytes p11Spectrum(uint32_t n)
{
    Bytes p(228 + 4 * n, 0);
    orvsim::putU32(p, 0, n);
    // Hundredths: 750 must come out as a width of 7.5.
    orvsim::putU16(p, 4, 750);
    orvsim::putU16(p, 6, 3);
    orvsim::putU32(p, 8, 99);   // accumulated total
    float dose = 2.0f, dr = 4.0f;
    uint32_t v;
    // memcpy moves the float's bits unchanged into an integer that putU32 can store.
    std::memcpy(&v, &dose, 4);
    orvsim::putU32(p, 12, v);
    std::memcpy(&v, &dr, 4);
    orvsim::putU32(p, 26, v);
    orvsim::putU32(p, 110, 1000);  // clock
    orvsim::putU32(p, 114, 900);   // live
    orvsim::putU32(p, 164, 70000); // total
    for (uint32_t i = 0; i < n; ++i) orvsim::putU32(p, 228 + 4 * i, i * 2);
    return p;
}

TEST_F(P11Test, EventsReachTheirSignals)
{
    Instrument<P11Protocol> pl2(11);
    ASSERT_TRUE(pl2.ready());
    P11Protocol &p = *pl2.protocol;
    // The filter and the spies have to be in place before the first frame is pushed, or early
    // events would go uncounted.
    PostedTypes posted(&pl2.dev);
    QSignalSpy spectrum(&p, &P11Protocol::spectrumData), acc(&p, &P11Protocol::accSpectrumData),
        key(&p, &P11Protocol::keyboardData), total(&p, &P11Protocol::totalData), hz(&p, &P11Protocol::total20HzData),
        pulse(&p, &P11Protocol::pulseData), status(&p, &P11Protocol::statusData),
        connman(&p, &P11Protocol::connmanData), light(&p, &P11Protocol::lightSensorMonoData),
        alarm(&p, &P11Protocol::alarmData), prog(&p, &P11Protocol::progressData), msg(&p, &P11Protocol::messageData),
        cs(&p, &P11Protocol::csCalibData), ident(&p, &P11Protocol::identResultsData);
    pl2.sim.pushEvent(10002, p11Spectrum(1024));
    pl2.sim.pushEvent(10008, p11Spectrum(256));
    // No channels is still a valid spectrum and must be delivered with an empty channel list.
    pl2.sim.pushEvent(10002, p11Spectrum(0));
    Bytes cut = p11Spectrum(16);
    // The head announces 16 channels, which need 64 bytes, but only 60 follow it.
    cut.resize(228 + 60);
    pl2.sim.pushEvent(10002, cut);  // shorter than its channels: dropped
    pl2.sim.pushEvent(10003, cat({zeros(4), hex("1C000000")}));
    Bytes t(42, 0);
    orvsim::putU32(t, 14, 12);
    pl2.sim.pushEvent(10005, t);
    // All ones must arrive as -1, so the value is read as signed.
    pl2.sim.pushEvent(10004, hex("FFFFFFFF"));
    pl2.sim.pushEvent(10006, Bytes(8220, 0));
    pl2.sim.pushEvent(10007, Bytes(356, 0));
    pl2.sim.pushEvent(10010, hex("01000000"));
    pl2.sim.pushEvent(10011, hex("02000000"));
    pl2.sim.pushEvent(10012, Bytes(20, 0));
    pl2.sim.pushEvent(10013, Bytes(638, 0));
    pl2.sim.pushEvent(10009, Bytes(1383, 0));  // not hooked by P11
    pl2.sim.pushEvent(10014, hex("06000000"));
    pl2.sim.pushEvent(10015, Bytes(12, 7));
    // This signal belongs to the last frame pushed. Events are handled in order, so once it has
    // arrived the earlier ones are done and the counts below are final.
    ASSERT_TRUE(devicetest::waitFor([&] { return cs.count() == 1; }));
    ASSERT_EQ(spectrum.count(), 2);
    auto s = spectrum[0][0].value<std::shared_ptr<Spectrum>>();
    EXPECT_EQ(s->type(), 1u);
    EXPECT_EQ(s->channels(), 1024);
    EXPECT_EQ(s->data()[1023], 2046);
    EXPECT_FLOAT_EQ(s->fwhmCs137(), 7.5f);
    EXPECT_EQ(s->clockTime(), 1000u);
    EXPECT_EQ(s->liveTime(), 900u);
    EXPECT_EQ(s->totalCount(), 70000u);
    EXPECT_FLOAT_EQ(s->dose(), 2.0f);
    EXPECT_FLOAT_EQ(s->dr_summ(), 4.0f);
    EXPECT_EQ(s->accTotalCnt(), 0u);  // only the accumulated spectrum carries it
    EXPECT_EQ(spectrum[1][0].value<std::shared_ptr<Spectrum>>()->channels(), 0);
    ASSERT_EQ(acc.count(), 1);
    auto a = acc[0][0].value<std::shared_ptr<Spectrum>>();
    EXPECT_EQ(a->type(), 2u);
    EXPECT_EQ(a->channels(), 256);
    EXPECT_EQ(a->accTotalCnt(), 99u);
    // 0x1C at offset 4 is key 28. The unary plus hands EXPECT_EQ a plain value instead of a
    // reference to the record's field.
    EXPECT_EQ(+key[0][0].value<std::shared_ptr<P11_keyboard_data>>()->key, 28u);
    EXPECT_EQ(+total[0][0].value<std::shared_ptr<P11_total_data>>()->neutrons, 12);
    EXPECT_EQ(hz[0][0].toInt(), -1);
    EXPECT_EQ(pulse.count(), 1);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(connman.count(), 1);
    EXPECT_EQ(light[0][0].toInt(), 1);
    EXPECT_EQ(alarm[0][0].toInt(), 2);
    EXPECT_EQ(prog.count(), 1);
    EXPECT_EQ(msg[0][0].toInt(), 6);
    EXPECT_EQ(ident.count(), 0);
    // Sixteen frames were pushed. The cut spectrum and the unhooked 10009 post nothing, which
    // leaves 14 events, each carrying protocol type 11.
    EXPECT_EQ(posted.types, std::vector<int>(14, 11));
}

} // namespace
