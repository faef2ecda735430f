// P14 (VN-20A, device type 14) end to end: identification, its command table, the
// requests that differ from P12, pallets and holes, its spectrum decoding, events and
// record store.
#include "protocols/p14_protocol.h"
#include "tests/protocols/hh_fixture.h"
#include "tests/protocols/wrapper_table.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <type_traits>

using namespace hhtest;

namespace {

// Runs the P14 protocol against a simulated instrument and compares, byte for byte, what goes out
// and what comes back. Each test connects an Instrument of type 14 and requires ready() before
// anything else. It then seeds the simulator through edit() where replies are needed, calls the
// protocol or the raw wrappers, and reads the requests back with last() and requestCount().
// Answers travel the other way, from seeded records or pushed events into output arguments and Qt
// signals. Seeding has to precede the call that reads it, and the signal spies have to exist
// before the events they count.
class P14Test : public devicetest::DeviceTest {};

// The answer when P has no matching member: false. The unnamed second parameter defaults to void
// so that the specialisation below can take over.
template <class P, class = void>
struct HasExpandedStab : std::false_type {};
// decltype(void(...)) is void whenever the call compiles, which matches the default argument and
// selects this version. If the call does not compile, substitution fails silently and the primary
// template stays. The check covers a call with these argument types, so a member of the same name
// taking others would go unnoticed.
template <class P>
struct HasExpandedStab<P, decltype(void(std::declval<P &>().getExpandedStabSpect(1, nullptr)))> : std::true_type {};
template <class P, class = void>
struct HasBgStab : std::false_type {};
template <class P>
struct HasBgStab<P, decltype(void(std::declval<P &>().setBgStab(1)))> : std::true_type {};
// Checked at compile time: giving P14Protocol either member stops this test from building, before
// any test runs.
static_assert(!HasExpandedStab<P14Protocol>::value && !HasBgStab<P14Protocol>::value, "P14 lacks these");

const std::map<std::string, Row> &expectedP14()
{
    // Each row holds code, request size, reply size and time-out in milliseconds. For example
    // tx_buff_get sends 12 bytes under 8412, expects up to 8178 back and allows 3000 ms. The map
    // is built on the first call and handed out by reference. It is written out by hand, separate
    // from P14_COMMANDS, so a change to one without the other fails the test.
    static const std::map<std::string, Row> t = {
        {"emulate_key", {8041, 4, 0, 1000}}, {"set_leds", {8301, 4, 0, 1000}}, {"get_leds", {8302, 0, 4, 1000}},
        {"set_params", {8202, 708, 0, 1000}}, {"get_params", {8201, 0, 708, 1000}},
        {"get_status", {8203, 0, 364, 1000}}, {"power_off", {8400, 0, 0, 1000}}, {"restart", {8021, 0, 0, 1000}},
        {"clear_accumulated_spectrum", {8306, 0, 0, 1000}}, {"start_accumulated_spectrum", {8307, 4, 0, 1000}},
        {"stop_accumulated_spectrum", {8308, 0, 0, 1000}}, {"start_cs_stab_acc_spectrum", {8304, 0, 0, 1000}},
        {"stop_cs_stab_acc_spectrum", {8305, 0, 0, 1000}}, {"start_ident_acc_spectrum", {8325, 4, 0, 1000}},
        {"stop_ident_acc_spectrum", {8326, 0, 0, 1000}}, {"store_ident", {8314, 0, 0, 10000}},
        {"start_assay_acc_spectrum", {8309, 4, 0, 1000}}, {"stop_assay_acc_spectrum", {8310, 0, 0, 1000}},
        {"store_assay", {8313, 0, 0, 1000}}, {"setup_display", {8031, 4, 0, 1000}},
        {"set_gui_serial", {8011, 8, 0, 1000}}, {"get_date_time", {8002, 0, 24, 1000}},
        {"set_date_time", {8003, 24, 0, 1000}}, {"welcome", {8401, 0, 0, 1000}},
        {"get_versions", {8001, 0, 415, 1000}}, {"get_serial_number", {8007, 0, 8, 1000}},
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
        {"connect_wifi", {8427, 257, 0, 1000}}, {"set_wifi", {8428, 4, 0, 1000}},
        {"remove_wifi", {8432, 255, 0, 1000}}, {"set_passphrase", {8429, 255, 0, 1000}},
        {"set_ipv4", {8435, 140, 0, 1000}}, {"set_ipv6", {8436, 232, 0, 1000}},
        {"set_nameservers", {8437, 52, 0, 1000}}, {"set_wifi_autoconnect", {8438, 66, 0, 1000}},
        {"prepare_note_db", {8334, 4, 4, 1000}}, {"save_calib_log", {8320, 280, 0, 1000}},
        {"check_calib_date", {8321, 4, 10, 1000}}, {"get_memory_usage", {8319, 0, 92, 1000}},
        {"set_default_params", {8220, 0, 0, 1000}}, {"load_default_params", {8221, 0, 0, 1000}},
        {"get_calibration_method_names", {8345, 0, 324, 1000}}, {"get_calibration_methods", {8346, 16, 1012, 1000}},
        {"save_calibration_methods", {8349, 1012, 0, 1000}}, {"save_calibration_spect", {8350, 22, 0, 1000}},
        {"upload_calibration_spectrum", {8352, 4270, 0, 1000}}, {"download_calibration_spectrum", {8353, 22, 4270, 1000}},
        {"send_assay_results", {8450, 0, 0, 1000}}, {"assay_calculation", {8455, 0, 0, 1000}},
        {"identify_calculation", {8456, 0, 0, 1000}}, {"set_linearization_spect", {8360, 4, 0, 1000}},
        {"linearizate", {8361, 0, 0, 1000}}, {"set_lookup_table", {8460, 4, 0, 1000}},
        {"session_to_maintainer", {8470, 0, 0, 1000}}, {"set_hv", {8370, 4, 0, 1000}},
        {"write_log", {8510, 255, 0, 1000}}, {"set_nuclide_library", {8481, 14444, 0, 1000}},
        {"get_nuclide_library", {8480, 4, 14444, 1000}}, {"init_calib_methods", {8520, 0, 0, 10000}},
        {"save_pallet", {8540, 116, 4, 1000}}, {"current_pallet_id", {8542, 0, 4, 1000}},
        {"set_current_hole", {8545, 40, 0, 1000}}, {"set_assay_depth", {8546, 4, 0, 1000}},
        {"get_hole_state", {8550, 0, 1000, 1000}}, {"get_last_unfinished_pallet", {8552, 0, 116, 1000}},
        {"get_current_pallet_depth", {8553, 0, 4, 1000}}, {"recreate_database", {8610, 0, 0, 1000}},
        {"get_current_pallet_hole", {8554, 40, 40, 1000}},
    };
    return t;
}

TEST_F(P14Test, IdentifiedByLetterE)
{
    Instrument<P14Protocol> vn20a(14);
    ASSERT_TRUE(vn20a.ready());
    EXPECT_EQ(vn20a.dev.type(), 14);
    EXPECT_EQ(vn20a.protocol->type(), 14);
    uint8_t frame[32];
    int type = 0;
    PXX_build_frame(frame, sizeof frame, 9007, 0, "C0000012", 8);
    // The frame carries a serial number starting with C. The probe answers 0 for it and still
    // writes 14 into type, so a caller has to go by the result and not by type.
    EXPECT_EQ(P14_test_probe(vn20a.dev.connId(), reinterpret_cast<const PXX_frame *>(frame), &type, 0), 0);
    EXPECT_EQ(type, 14);
    EXPECT_EQ(PXX_get_cmd_num_try(vn20a.dev.connId()), 3);
}

// Goes through the command table twice. The first pass, with g_wait at 0, checks what was sent;
// the second, with g_wait at 1, checks what the wrappers return.
TEST_F(P14Test, EveryWrapperSendsItsCodeSizeAndTimeOut)
{
    Instrument<P14Protocol> vn20a(14);
    ASSERT_TRUE(vn20a.ready());
    // One recognisable fill byte serves as the request data. The second pass relies on it again,
    // because the keys it seeds are made of the same byte.
    std::memset(g_request, 0xC3, sizeof g_request);
    g_conn = vn20a.dev.connId();
    g_wait = 0;
    // Taken after ready(), so that requests from connecting are not counted among those of the
    // wrappers.
    const int before = vn20a.sim.requestCount();
    std::vector<std::string> names;
    std::vector<int> results;
// P14_COMMANDS supplies seven columns for each command, but only the name and the shape go on to
// the call. Code, sizes and time-out are left out on purpose of the comparison: they are checked
// against expectedP14(). The macro fills the local vectors names and results, so both must be in
// scope under these names.
#define P14_CALL(name, id, code, req, rep, to, shape) HH_TEST_CALL(P14, name, shape)
    P14_COMMANDS(P14_CALL)
    EXPECT_EQ(names.size(), 91u);
    // The names, in call order, are matched with the requests that arrived since before. A new
    // command therefore needs a row in expectedP14() and a higher count in the line above.
    checkSent(vn20a.sim, before, names, expectedP14());
    // The value-taking start sends the value itself.
    EXPECT_EQ(vn20a.last(8307).payload, hex("04030201"));

    // Two of the reads look up their data by the request bytes. With a request of nothing but
    // 0xC3, the method key is sixteen such bytes and the spectrum key twenty-two. Without these
    // entries the two reads would have nothing to return. The values have the reply sizes of the
    // table, 1012 and 4270.
    vn20a.edit([](orvsim::HandheldState &h) {
        h.methods[std::string(16, char(0xC3))] = Bytes(1012, 1);
        h.calib_spectra[Bytes(22, 0xC3)] = Bytes(4270, 2);
    });
    // The restart command gets a plain ok here, so that the pass can go on with the commands that
    // follow it.
    vn20a.sim.setHandler(8021, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(); });
    g_wait = 1;
    // Both vectors are emptied because the check below pairs results[i] with names[i], and
    // leftovers of the first pass would shift or repeat the pairs.
    names.clear();
    results.clear();
    // Every wrapper is expected to return 0 except tx_buff_get, which returns 1 for this request.
    P14_COMMANDS(P14_CALL)
#undef P14_CALL
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(results[i], names[i] == "tx_buff_get" ? 1 : 0) << names[i];
}

// One row of the byte comparison: a label for the failure message, a call that must return true,
// the command code to look up and the exact payload expected under it.
struct Case {
    const char *what;
    std::function<bool(P14Protocol &)> call;
    int code;
    Bytes payload;
};

TEST_F(P14Test, OwnRequestsByteForByte)
{
    Instrument<P14Protocol> vn20a(14);
    ASSERT_TRUE(vn20a.ready());
    P14_pallet_entry pallet;
    // Clears the whole struct, so that fields not set below go out as zeros and the byte
    // comparison is well defined.
    std::memset(&pallet, 0, sizeof pallet);
    pallet.number = 7;
    hh::putText(pallet.name, 32, "North yard");
    const Bytes palletBytes = bytesOf(pallet);
    // Numbers go out low byte first: 300 is 0x012C, hence 2C 01 00 00, and 0.5f is 0x3F000000,
    // hence 00 00 00 3F. Short requests are filled with zeros up to the size in the table:
    // setCurrentHole has 12 bytes of values and 28 zeros, 40 in all. A passphrase of 300
    // characters is cut to 255 and then fills the field with no terminating zero.
    const std::vector<Case> cases = {
        {"startAccumulatedSpectrum", [](P14Protocol &p) { return p.startAccumulatedSpectrum(300); }, 8307,
         hex("2C010000")},
        {"setGpsPower", [](P14Protocol &p) { return p.setGpsPower(1); }, 8205, hex("01000000 00000000")},
        {"confirmAlarms", [](P14Protocol &p) { return p.confirmAlarms(2); }, 8215, hex("02000000 00000000")},
        {"setEventFilter", [](P14Protocol &p) { return p.setEventFilter(2); }, 8016, hex("02000000")},
        {"startAssay", [](P14Protocol &p) { return p.startAssay(1); }, 8309, hex("01000000")},
        {"setCurrentHole", [](P14Protocol &p) { return p.setCurrentHole(2, 3, 0.5f); }, 8545,
         cat({hex("02000000 03000000 0000003F"), zeros(28)})},
        {"setAssayDepth", [](P14Protocol &p) { return p.setAssayDepth(1.0f); }, 8546, hex("0000803F")},
        {"getCurrentPalletHoleStatus", [](P14Protocol &p) {
             int state = -1;
             return p.getCurrentPalletHoleStatus(1, 4, &state);
         }, 8554, cat({hex("01000000 04000000"), zeros(32)})},
        {"saveCalibSpect", [](P14Protocol &p) {
             int st = 0;
             return p.saveCalibSpect("ABC", 3, st);
         }, 8350, cat({hex("0300"), text("ABC", 16), zeros(4)})},
        {"downloadCalibSpect", [](P14Protocol &p) {
             P14_calib_spectrum s;
             int st = 0;
             // The result is dropped, since this test stores no spectrum to fetch and only the
             // request matters. 65000 is 0xFDE8 and goes first, as E8 FD. The 16 name bytes stay
             // zero, and method 2 and type 1 follow as 16-bit numbers, 22 bytes in all.
             p.downloadCalibSpect(2, 65000, 1, s, st);
             return true;
         }, 8353, cat({hex("E8FD"), zeros(16), hex("0200 0100")})},
        {"setPassphrase long", [](P14Protocol &p) { return p.setPassphrase(QString(300, 'q')); }, 8429,
         Bytes(255, 'q')},
        {"setPassphrase short", [](P14Protocol &p) { return p.setPassphrase("0123456789"); }, 8429,
         text("0123456789", 255)},
        {"savePallet", [&](P14Protocol &p) {
             int reply = -1;
             return p.savePallet(&pallet, &reply);
         }, 8540, palletBytes},
        {"recreateDatabase", [](P14Protocol &p) { return p.recreateDatabase(); }, 8610, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.call(*vn20a.protocol));
        // Compared right after the call, since last() gives the latest request of a code and the
        // two passphrase cases share 8429.
        EXPECT_EQ(vn20a.last(c.code).payload, c.payload);
    }
}

TEST_F(P14Test, RepliesOfItsOwnShapes)
{
    Instrument<P14Protocol> vn20a(14);
    ASSERT_TRUE(vn20a.ready());
    Bytes hole(40, 0);
    // The state is read from byte 12 of the 40-byte reply, behind the two numbers and the depth
    // that setCurrentHole sends in the same layout.
    orvsim::putU32(hole, 12, 3);
    vn20a.edit([&](orvsim::HandheldState &h) {
        // The second word is all ones, so taking the value from the wrong word would give -1
        // instead of 1.
        h.records[8204] = hex("01000000 FFFFFFFF");
        h.records[8015] = hex("06000000");
        h.records[8540] = hex("0B000000");
        h.records[8542] = hex("0C000000");
        h.records[8553] = hex("0000C03F");  // 1.5
        h.records[8554] = hole;
    });
    P14Protocol &p = *vn20a.protocol;
    int g = -1, f = -1, reply = -1, id = -1, state = -1;
    float depth = 0;
    EXPECT_TRUE(p.getGpsPower(g));
    EXPECT_EQ(g, 1);
    EXPECT_TRUE(p.getEventFilter(f));
    EXPECT_EQ(f, 6);
    P14_pallet_entry pallet;
    std::memset(&pallet, 0, sizeof pallet);
    EXPECT_TRUE(p.savePallet(&pallet, &reply));
    EXPECT_EQ(reply, 11);
    EXPECT_TRUE(p.currentPalletId(&id));
    EXPECT_EQ(id, 12);
    EXPECT_TRUE(p.getCurrentPalettlDepth(&depth));
    EXPECT_FLOAT_EQ(depth, 1.5f);
    EXPECT_TRUE(p.getCurrentPalletHoleStatus(1, 1, &state));
    EXPECT_EQ(state, 3);
    // A silent instrument: false, the filter kept, the hole state 0.
    vn20a.sim.addFault({orvsim::FaultKind::Silence, -1, -1, 0});
    EXPECT_FALSE(p.getEventFilter(f));
    EXPECT_EQ(f, 6);
    EXPECT_FALSE(p.getCurrentPalletHoleStatus(1, 1, &state));
    // The 3 from the successful call is overwritten although this one failed. A caller must test
    // the result first, because the state alone does not show the failure.
    EXPECT_EQ(state, 0);
}

// Uploads name the method by text while downloads give its number, and the two meet through the
// list of method names seeded here.
TEST_F(P14Test, StandardSpectraGoByNameAndComeByNumberTheLocalBackgroundIsOne)
{
    Instrument<P14Protocol> vn20a(14);
    ASSERT_TRUE(vn20a.ready());
    vn20a.edit([](orvsim::HandheldState &h) {
        // The reply is a count word followed by 16-byte names: 4 + 20 * 16 = 324. Numbers start at
        // 1, so method n is found at byte 4 + 16 * (n - 1), which puts "Cs" at 4 and the second
        // entry at 20.
        Bytes names(324, 0);
        orvsim::putU32(names, 0, 2);
        std::memcpy(names.data() + 4, "Cs", 2);
        std::memcpy(names.data() + 20, "-", 1);
        h.records[8345] = names;
    });
    int status = -1;
    P14_spectrum_data d;
    std::memset(&d, 0, sizeof d);
    d.channels = 2;
    d.counts[1] = 77;
    ASSERT_TRUE(vn20a.protocol->uploadCalibSpect(d, "Cs", 2, 0, status));
    // A different count from the first upload, so that the reads below show which of the two
    // spectra came back.
    d.counts[1] = 88;
    ASSERT_TRUE(vn20a.protocol->uploadCalibSpect(d, "", 65000, 0, status));
    P14_calib_spectrum back;
    ASSERT_TRUE(vn20a.protocol->downloadCalibSpect(1, 2, 0, back, status));
    EXPECT_EQ(uint32_t(back.spectrum.counts[1]), 77u);
    EXPECT_FALSE(vn20a.protocol->downloadCalibSpect(2, 2, 0, back, status)); // "Not Defined 2" has none
    // Slot 65000 gives the same spectrum for every method number tried, 0 included, whereas slot 2
    // above depends on the method.
    for (int method : {0, 1, 2}) {
        ASSERT_TRUE(vn20a.protocol->downloadCalibSpect(method, 65000, 0, back, status)) << method;
        EXPECT_EQ(uint32_t(back.spectrum.counts[1]), 88u) << method;
    }
}

TEST_F(P14Test, PalletsHolesAndTheirRecords)
{
    Instrument<P14Protocol> vn20a(14);
    ASSERT_TRUE(vn20a.ready());
    P14_pallet_entry pallet;
    std::memset(&pallet, 0, sizeof pallet);
    pallet.number = 7;
    pallet.rows = 3;
    pallet.columns = 4;
    const Bytes holeRecord = pattern(92, 71), assay = pattern(9240, 72);
    vn20a.edit([&](orvsim::HandheldState &h) {
        // The same number means different things by use. As a record kind, 15 is a pallet, while
        // as a list it holds the holes of a pallet. Sublists are keyed by the parent: 7 is the
        // pallet's number, not its record id 21.
        h.store.lists[12] = {21, 22};
        h.store.records[{15, 21}] = bytesOf(pallet);
        h.store.sublists[{15, 7}] = {31, 32, 33};  // the holes of pallet 7
        h.store.sublists[{17, 31}] = {41};          // the assays of hole 31
        h.store.records[{16, 31}] = holeRecord;
        h.store.records[{11, 41}] = assay;
    });
    P14Protocol &p = *vn20a.protocol;
    // Room for 10000 ids of four bytes, the count asked for in the first download.
    char ids[40000];
    int items = 0, bytes = 0;
    // With 1 as first argument the third is a list number and the reply is a row of 32-bit ids.
    // With a record kind there, as in the next call, the third argument is the id of one record.
    ASSERT_TRUE(p.txBuffDownload(1, 0, 12, 10000, 0, 0, &items, nullptr, nullptr, ids, sizeof ids, &bytes));
    EXPECT_EQ(Bytes(ids, ids + bytes), orvsim::le32s({21, 22}));
    P14_pallet_entry got;
    ASSERT_TRUE(p.txBuffDownload(15, 0, 21, 1, 0, 0, nullptr, nullptr, nullptr, reinterpret_cast<char *>(&got),
                                 sizeof got, &bytes));
    EXPECT_EQ(bytes, 116);
    // The unary plus makes a plain value of the field, because EXPECT_EQ takes its arguments by
    // reference and would otherwise bind to the struct member itself.
    EXPECT_EQ(+got.number, 7);
    EXPECT_EQ(+got.columns, 4u);
    // The holes of a pallet: the count word carries the pallet's key.
    ASSERT_TRUE(p.txBuffDownload(1, 0, 15, got.number, 0, 0, &items, nullptr, nullptr, ids, sizeof ids, &bytes));
    EXPECT_EQ(items, 3);
    EXPECT_EQ(orvsim::getU32(vn20a.last(8411).payload, 12), 7u);
    std::vector<char> h(92);
    ASSERT_TRUE(p.txBuffDownload(16, 0, 31, 1, 0, 0, nullptr, nullptr, nullptr, h.data(), 92, &bytes));
    EXPECT_EQ(Bytes(h.begin(), h.end()), holeRecord);
    ASSERT_TRUE(p.txBuffDownload(1, 0, 17, 31, 0, 0, &items, nullptr, nullptr, ids, sizeof ids, &bytes));
    EXPECT_EQ(Bytes(ids, ids + bytes), orvsim::le32s({41}));
    // At 9240 bytes the record is larger than one 8178-byte reply, so it takes at least two
    // chunks. The failure case below depends on that.
    std::vector<char> a(assay.size());
    ASSERT_TRUE(p.txBuffDownload(11, 0, 41, 1, 0, 0, nullptr, nullptr, nullptr, a.data(), int(a.size()), &bytes));
    EXPECT_EQ(Bytes(a.begin(), a.end()), assay);

    // A chunk that fails ends the transfer at once, with no further request.
    vn20a.edit([](orvsim::HandheldState &st) { st.store.faults = {{orvsim::TxStep::Chunk, 1, orvsim::TxFault::Refuse}}; });
    int chunks = vn20a.sim.requestCount(8412);
    bytes = -1;
    EXPECT_FALSE(p.txBuffDownload(11, 0, 41, 1, 0, 0, nullptr, nullptr, nullptr, a.data(), int(a.size()), &bytes));
    EXPECT_EQ(bytes, 0);
    // Two requests: the first chunk is served, the second refused, and no third follows. The byte
    // count is 0 and not the size of the part that had arrived.
    EXPECT_EQ(vn20a.sim.requestCount(8412), chunks + 2);
    EXPECT_TRUE(p.deleteRecord(12, 21, 0, 0));
    EXPECT_EQ(vn20a.last(8312).payload, hex("0C000000 15000000 0000 0000"));
}

TEST_F(P14Test, EventsWithItsOwnDecoding)
{
    Instrument<P14Protocol> vn20a(14);
    ASSERT_TRUE(vn20a.ready());
    P14Protocol &p = *vn20a.protocol;
    QSignalSpy plain(&p, &P14Protocol::spectrumData), acc(&p, &P14Protocol::accumulatedSpectrumData),
        total(&p, &P14Protocol::totalData), status(&p, &P14Protocol::statusData),
        connman(&p, &P14Protocol::connmanData), assay(&p, &P14Protocol::assayResultsData),
        message(&p, &P14Protocol::messageData), csres(&p, &P14Protocol::csStabResultsData);
    // A 2-byte kind, then a 124-byte header and 1024 counts of four bytes: 124 + 4096 = 4220.
    // Offsets in the header shift by 2 here, so the dose at 12 is written to 14, the dose-rate sum
    // at 26 to 28, and the counts start at 126.
    Bytes spec(2 + 4220, 0);
    orvsim::putU16(spec, 0, 1);
    orvsim::putU32(spec, 2, 1024);
    float dose = 1.5f, dr = 2.5f;
    uint32_t v;
    // Copies the bits of the float, since putU32 takes an integer and a conversion would turn 1.5
    // into 1.
    std::memcpy(&v, &dose, 4);
    orvsim::putU32(spec, 14, v);
    std::memcpy(&v, &dr, 4);
    orvsim::putU32(spec, 28, v);
    for (int i = 0; i < 1024; ++i) orvsim::putU32(spec, size_t(126 + 4 * i), 5);
    Bytes accumulated = spec;
    // Kind 4 in place of 1 sends the same data to the accumulated signal. The two sample numbers
    // lie at 50 and 54 of the header.
    orvsim::putU16(accumulated, 0, 4);
    orvsim::putU32(accumulated, 2 + 50, 3);
    orvsim::putU32(accumulated, 2 + 54, 10);
    Bytes a(676, 0);
    orvsim::putU16(a, 0, 1000);  // no on-the-fly split in P14
    Bytes st(364, 0);
    // Byte 48 is the one byte set in the status, and P14_is_stabilised must hold because of it.
    st[48] = 1;
    vn20a.sim.pushEvent(10002, spec);
    vn20a.sim.pushEvent(10002, accumulated);
    vn20a.sim.pushEvent(10005, Bytes(42, 0));
    vn20a.sim.pushEvent(10007, st);
    vn20a.sim.pushEvent(10013, Bytes(638, 0));
    vn20a.sim.pushEvent(10014, a);
    vn20a.sim.pushEvent(10017, Bytes(676, 0));  // not hooked
    vn20a.sim.pushEvent(10018, hex("01000000")); // not hooked
    vn20a.sim.pushEvent(10016, Bytes(259, 0));
    vn20a.sim.pushEvent(10015, hex("01000000"));
    // The event pushed last is the one waited for. Once it has arrived, the earlier ones have been
    // handled too and the counts below are final. New events belong before it.
    ASSERT_TRUE(devicetest::waitFor([&] { return csres.count() == 1; }));
    ASSERT_EQ(plain.count(), 1);
    auto s = plain[0][0].value<std::shared_ptr<Spectrum>>();
    EXPECT_EQ(s->channels(), 1024);
    EXPECT_EQ(s->data()[1022], 5);
    EXPECT_EQ(s->data()[1023], 0);  // the last channel is cleared
    EXPECT_FLOAT_EQ(s->dose(), 1.5f);
    EXPECT_FLOAT_EQ(s->dr_summ(), 2.5f);
    ASSERT_EQ(acc.count(), 1);
    EXPECT_EQ(acc[0][0].value<std::shared_ptr<Spectrum>>()->actSample(), 3);
    EXPECT_EQ(acc[0][0].value<std::shared_ptr<Spectrum>>()->totalSample(), 10);
    EXPECT_EQ(total.count(), 1);
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(P14_is_stabilised(*status[0][0].value<std::shared_ptr<P14_status>>()));
    EXPECT_EQ(connman.count(), 1);
    ASSERT_EQ(assay.count(), 1);
    EXPECT_EQ(+assay[0][0].value<std::shared_ptr<P14_assay_results>>()->count, 1000);
    EXPECT_EQ(message.count(), 1);
    QVariant cm(QStringList{"connman", "1"});
    // receiveData also takes a key with its value as a string list. The key connman is not
    // accepted in that form, although event 10013 does reach connmanData.
    EXPECT_FALSE(p.receiveData(cm));
}

} // namespace
