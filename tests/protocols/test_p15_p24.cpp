// P15 (VN-16, type 15) and P24 (VN-17, type 21) end to end: identification, the one
// command table under both prefixes, their own requests, records, record lists and
// events.
#include "protocols/p15_protocol.h"
#include "protocols/p24_protocol.h"
#include "tests/protocols/hh_fixture.h"
#include "tests/protocols/wrapper_table.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace hhtest;

namespace {

// Checks the P15 and P24 protocols, which share one expected command table, against simulated
// instruments of types 15 and 21. The raw wrappers are driven from the command lists under both
// prefixes, and the protocol methods are judged by the payload they leave in the simulator and by
// the data they bring back. Events pushed by the simulator must come out as Qt signals and as
// posts carrying the type of the instrument. Most cases seed the simulator first, then call, then
// compare. The last test needs no instrument and hands its values straight to receiveData.
class P15Test : public devicetest::DeviceTest {};

const std::map<std::string, Row> &expectedP15()
{
    // The columns are code, request size, reply size and time-out in milliseconds. One table
    // serves both prefixes, so a command that changes for just one of them needs a table of its
    // own. Several rows differ from P14 under the same name: the event filter has 8 bytes instead
    // of 4, and the transfer commands wait 50 to 80 seconds.
    static const std::map<std::string, Row> t = {
        {"set_params", {8202, 522, 0, 1000}}, {"get_params", {8201, 0, 522, 1000}},
        {"get_status", {8203, 0, 200, 1000}}, {"power_off", {8400, 0, 0, 1000}},
        {"restart", {8021, 0, 0, 1000}}, {"clear_accumulated_spectrum", {8306, 0, 0, 1000}},
        {"start_accumulated_spectrum", {8307, 4, 0, 1000}}, {"stop_accumulated_spectrum", {8308, 0, 0, 1000}},
        {"start_cs_stab_acc_spectrum", {8304, 0, 0, 1000}}, {"stop_cs_stab_acc_spectrum", {8305, 0, 0, 1000}},
        {"start_ident_acc_spectrum", {8325, 4, 0, 1000}}, {"stop_ident_acc_spectrum", {8326, 0, 0, 1000}},
        {"store_ident", {8314, 0, 0, 10000}}, {"start_assay_acc_spectrum", {8309, 4, 0, 1000}},
        {"stop_assay_acc_spectrum", {8310, 0, 0, 1000}}, {"store_assay", {8313, 0, 0, 1000}},
        {"setup_display", {8031, 4, 0, 1000}}, {"set_gui_serial", {8011, 8, 0, 1000}},
        {"get_date_time", {8002, 0, 24, 1000}}, {"set_date_time", {8003, 24, 0, 1000}},
        {"get_versions", {8001, 0, 383, 1000}}, {"get_serial_number", {8007, 0, 4, 1000}},
        {"record_survey", {8311, 4, 0, 1000}}, {"reacquire_background", {8210, 0, 0, 1000}},
        {"confirm_alarms", {8215, 4, 0, 1000}}, {"start_record_audio", {8330, 0, 4, 1000}},
        {"stop_record_audio", {8331, 0, 0, 1000}}, {"play_audio", {8332, 4, 0, 1000}},
        {"stop_audio", {8333, 0, 0, 1000}}, {"set_adc_param", {8420, 8, 0, 1000}},
        {"set_event_filter", {8016, 8, 0, 1000}}, {"get_event_filter", {8015, 0, 8, 1000}},
        {"tx_buff_info", {8410, 4, 8, 60000}}, {"tx_buff_prepare", {8411, 68, 68, 80000}},
        {"tx_buff_get", {8412, 12, 8178, 50000}}, {"delete_record_id", {8312, 12, 0, 60000}},
        {"wifi_scan", {8431, 0, 0, 1000}}, {"get_wifi_ipv4_list", {8425, 255, 1653, 1000}},
        {"get_wifi_ipv6_list", {8426, 255, 1837, 1000}}, {"get_usb_gadget_list", {8424, 0, 2117, 1000}},
        {"get_ethernet_list", {8423, 0, 2117, 1000}}, {"connect_wifi", {8427, 257, 0, 1000}},
        {"set_wifi", {8428, 4, 0, 1000}}, {"remove_wifi", {8432, 255, 0, 1000}},
        {"set_passphrase", {8429, 255, 0, 1000}}, {"set_ipv4", {8435, 140, 0, 1000}},
        {"set_ipv6", {8436, 232, 0, 1000}}, {"set_nameservers", {8437, 52, 0, 1000}},
        {"set_wifi_autoconnect", {8438, 66, 0, 1000}}, {"prepare_note_db", {8334, 4, 4, 1000}},
        {"save_calib_log", {8320, 284, 0, 1000}}, {"check_calib_date", {8321, 4, 10, 1000}},
        {"get_memory_usage", {8319, 0, 112, 1000}}, {"set_default_params", {8220, 0, 0, 1000}},
        {"load_default_params", {8221, 0, 0, 1000}}, {"get_calibration_method_names", {8345, 0, 324, 1000}},
        {"get_calibration_methods", {8346, 16, 1598, 1000}}, {"save_calibration_methods", {8349, 1598, 0, 1000}},
        {"save_calibration_spect", {8350, 22, 0, 1000}}, {"upload_calibration_spectrum", {8352, 4270, 0, 1000}},
        {"download_calibration_spectrum", {8353, 22, 4270, 1000}}, {"send_assay_results", {8450, 0, 0, 1000}},
        {"assay_calculation", {8455, 0, 0, 1000}}, {"identify_calculation", {8456, 0, 0, 1000}},
        {"set_linearization_spect", {8360, 4, 0, 1000}}, {"linearizate", {8361, 0, 0, 1000}},
        {"set_lookup_table", {8460, 4, 0, 1000}}, {"session_to_maintainer", {8470, 0, 0, 1000}},
        {"set_hv", {8370, 4, 0, 1000}}, {"write_log", {8510, 255, 0, 1000}},
        {"set_nuclide_library", {8481, 14444, 0, 1000}}, {"get_nuclide_library", {8480, 4, 14444, 1000}},
        {"init_calib_methods", {8520, 0, 0, 10000}}, {"get_expanded_stab_spect", {8530, 4, 6124, 1000}},
        {"get_meas_state", {8531, 0, 8, 1000}}, {"set_remote_control", {8540, 4, 0, 1000}},
        {"upload_effi_lookup_table", {8560, 12004, 0, 1000}}, {"store_1s_spect", {8570, 66, 0, 1000}},
        {"set_bg_stab", {8211, 4, 0, 1000}},
    };
    return t;
}

TEST_F(P15Test, IdentifiedByLettersFAndJ)
{
    Instrument<P15Protocol> vn16(15);
    ASSERT_TRUE(vn16.ready());
    EXPECT_EQ(vn16.dev.type(), 15);
    EXPECT_EQ(vn16.protocol->type(), 15);
    // Both instruments stay connected side by side from here on, each with its own connection and
    // type.
    Instrument<P24Protocol> vn17(21);
    ASSERT_TRUE(vn17.ready());
    EXPECT_EQ(vn17.dev.type(), 21);
    EXPECT_EQ(vn17.protocol->type(), 21);
    uint8_t frame[32];
    int type = 0;
    PXX_build_frame(frame, sizeof frame, 9007, 0, "J0000021", 8);
    // A serial number starting with J belongs to type 21. The P15 probe turns it down with 0 and
    // the P24 probe takes it with 1, yet both write their own number into type. Only the result
    // tells whether the frame matched.
    EXPECT_EQ(P15_test_probe(vn16.dev.connId(), reinterpret_cast<const PXX_frame *>(frame), &type, 0), 0);
    EXPECT_EQ(type, 15);
    EXPECT_EQ(P24_test_probe(vn16.dev.connId(), reinterpret_cast<const PXX_frame *>(frame), &type, 0), 1);
    EXPECT_EQ(type, 21);
    EXPECT_EQ(PXX_get_cmd_num_try(vn16.dev.connId()), 3);
}

// P15 runs with g_wait at 0 and is checked for what it sends. P24 runs with g_wait at 1 and is
// also checked for what its wrappers return.
TEST_F(P15Test, BothPrefixesSendTheOneTable)
{
    std::memset(g_request, 0xC3, sizeof g_request);
    {
        Instrument<P15Protocol> vn16(15);
        ASSERT_TRUE(vn16.ready());
        g_conn = vn16.dev.connId();
        g_wait = 0;
        // The count is taken after connecting, so that checkSent looks only at requests made by
        // the wrappers.
        const int before = vn16.sim.requestCount();
        std::vector<std::string> names;
        std::vector<int> results;
// Passes on just the name and the shape. The remaining columns are ignored here, and the sent
// requests are compared with the table written out above.
#define P15_CALL(name, id, code, req, rep, to, shape) HH_TEST_CALL(P15, name, shape)
        P15_COMMANDS(P15_CALL)
#undef P15_CALL
        EXPECT_EQ(names.size(), 79u);
        checkSent(vn16.sim, before, names, expectedP15());
        // The preparation's 80 s go into the 16-bit field as their low 16 bits.
        EXPECT_EQ(vn16.last(8411).param, uint16_t(80000 & 0xFFFF));
    }
    Instrument<P24Protocol> vn17(21);
    ASSERT_TRUE(vn17.ready());
    g_conn = vn17.dev.connId();
    g_wait = 1;
    // The request is still filled with 0xC3, so the method and the spectrum have to be stored
    // under keys of 16 and 22 such bytes for their reads to succeed. The sizes 1598 and 4270 are
    // the reply sizes of the table.
    vn17.edit([](orvsim::HandheldState &h) {
        h.methods[std::string(16, char(0xC3))] = Bytes(1598, 1);
        h.calib_spectra[Bytes(22, 0xC3)] = Bytes(4270, 2);
    });
    vn17.sim.setHandler(8021, [](orvsim::Instrument &, const orvsim::Request &) { return orvsim::Reply::ok(); });
    const int before = vn17.sim.requestCount();
    std::vector<std::string> names;
    std::vector<int> results;
#define P24_CALL(name, id, code, req, rep, to, shape) HH_TEST_CALL(P24, name, shape)
    P24_COMMANDS(P24_CALL)
#undef P24_CALL
    checkSent(vn17.sim, before, names, expectedP15());
    for (size_t i = 0; i < names.size(); ++i) {
        // These two wrappers are expected to return 1 with this setup, and the others 0. Their
        // requests were still sent, as the check above has already compared the whole list.
        bool fails = names[i] == "get_serial_number" || names[i] == "tx_buff_get";
        EXPECT_EQ(results[i], fails ? 1 : 0) << names[i];
    }
}

// Same idea as the P14 rows, but the call takes a P15Protocol. Each of the two structs sits in an
// unnamed namespace, so the equal names do not clash when the tests are linked together.
struct Case {
    const char *what;
    std::function<bool(P15Protocol &)> call;
    int code;
    Bytes payload;
};

TEST_F(P15Test, OwnRequestsByteForByte)
{
    Instrument<P15Protocol> vn16(15);
    ASSERT_TRUE(vn16.ready());
    auto table = std::make_unique<P15_effi_lookup_table>();
    // The request of 12004 bytes is the 4-byte count and 3000 values of four bytes each. Every
    // value differs, so a shifted or shortened copy would show.
    table->count = 3000;
    for (int i = 0; i < P15_EFFI_POINTS; ++i) table->values[i] = float(i);
    const Bytes tableBytes = bytesOf(*table);
    // Each payload adds up to the request size of its command. saveCalibLog has 4 zeros, a word of
    // all ones, the 3, 16 zeros and 256 bytes of text: 284. setIpv6 has 64 + 16 + 64 + 8 + 64 + 16
    // = 232, where an argument of 20 characters is cut to its 16-byte field. The filter 0xffff
    // goes into the first word and leaves the second zero.
    const std::vector<Case> cases = {
        {"store1sSpect", [](P15Protocol &p) { return p.store1sSpect(2); }, 8570, cat({hex("0200"), zeros(64)})},
        {"downloadCalibSpect", [](P15Protocol &p) {
             P15_calib_spectrum s;
             int st = 0;
             // This generation asks by name: the text fills the 16 bytes behind the slot, the
             // method number stays 0 and the type 1 ends the request. P14 sends the same 22 bytes
             // with a number and an empty name field. The result is dropped because no spectrum is
             // stored here.
             p.downloadCalibSpect("ABCD", 65000, 1, s, st);
             return true;
         }, 8353, cat({hex("E8FD"), text("ABCD", 16), hex("0000 0100")})},
        {"saveCalibSpect", [](P15Protocol &p) {
             int st = 0;
             return p.saveCalibSpect("U", 9, st);
         }, 8350, cat({hex("0900"), text("U", 16), zeros(4)})},
        {"startAssay", [](P15Protocol &p) { return p.startAssay(1); }, 8309, hex("01000000")},
        {"saveCalibLog", [](P15Protocol &p) { return p.saveCalibLog(3, "ok"); }, 8320,
         cat({zeros(4), hex("FFFFFFFF 03000000"), zeros(16), text("ok", 256)})},
        {"setIpv6", [](P15Protocol &p) { return p.setIpv6("a", QString(20, 'b'), "ccc", "d", "e"); }, 8436,
         cat({text("a", 64), Bytes(16, 'b'), text("ccc", 64), text("d", 8), text("e", 64), zeros(16)})},
        {"setPassphrase", [](P15Protocol &p) { return p.setPassphrase("secret"); }, 8429, text("secret", 255)},
        {"uploadEffiLookupTable", [&](P15Protocol &p) { return p.uploadEffiLookupTable(table.get()); }, 8560,
         tableBytes},
        {"setBgStab", [](P15Protocol &p) { return p.setBgStab(1); }, 8211, hex("01000000")},
        {"setEventFilter", [](P15Protocol &p) { return p.setEventFilter(0xffff); }, 8016, hex("FFFF0000 00000000")},
        {"deleteRecord", [](P15Protocol &p) { return p.deleteRecord(0, 0, 1, 0); }, 8312,
         hex("00000000 00000000 0100 0000")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.call(*vn16.protocol));
        EXPECT_EQ(vn16.last(c.code).payload, c.payload);
    }
    // 60000 is below 65536, so the time-out of the deletion goes out unchanged, unlike the 80000
    // of the preparation.
    EXPECT_EQ(vn16.last(8312).param, uint16_t(60000));
}

TEST_F(P15Test, MethodsRoundTripWholeAndTheListsDownload)
{
    Instrument<P24Protocol> vn17(21);
    ASSERT_TRUE(vn17.ready());
    // 16 bytes of name and 1582 of pattern make the full 1598-byte record. The pattern reaches
    // every field, so one that was lost or moved on the way would break the comparison.
    const Bytes method = cat({text("KUTh", 16), pattern(1582, 41)});
    // Both records exceed one 8178-byte reply. The first needs at least two chunks and the second
    // at least seven, as six would carry only 49068 bytes.
    const Bytes oneSecond = pattern(10388, 42), energy = pattern(49200, 43);
    std::vector<uint32_t> many(1000);
    // The ids run from 1 to 1000, so each place in the list has its own value and a wrong order
    // would be seen.
    for (uint32_t i = 0; i < many.size(); ++i) many[i] = i + 1;
    vn17.edit([&](orvsim::HandheldState &h) {
        h.methods["KUTh"] = method;
        h.store.lists[14] = many;
        h.store.lists[15] = many;
        h.store.records[{19, 7}] = oneSecond;
        h.store.records[{20, 7}] = energy;
    });
    P24_calibration_methods m;
    int status = -1;
    ASSERT_TRUE(vn17.protocol->getCalibMethods("KUTh", m, status));
    EXPECT_EQ(bytesOf(m), method);
    // The first standard's name begins at byte 16, right behind the name of the method.
    EXPECT_EQ(hh::readText(m.standards[0].std_method_name, 16), hh::readText(method.data() + 16, 16));
    ASSERT_TRUE(vn17.protocol->saveCalibMethods(m, status));
    // What was read is sent back without change, which shows that the struct holds the whole
    // record and loses nothing between get and save.
    EXPECT_EQ(vn17.last(8349).payload, method);

    // The one-second lists: ids asked for with count 605000.
    std::vector<char> ids(4 * P24_1S_LIST_COUNT);
    for (int list : {14, 15}) {
        int items = 0, bytes = 0;
        ASSERT_TRUE(vn17.protocol->txBuffDownload(1, 0, list, P24_1S_LIST_COUNT, 0, 0, &items, nullptr, nullptr,
                                                  ids.data(), int(ids.size()), &bytes));
        // The count in the request is an upper limit. The list holds 1000 ids, so 1000 come back
        // and only the first 4000 bytes of the buffer are compared.
        EXPECT_EQ(items, 1000);
        EXPECT_EQ(orvsim::getU32(vn17.last(8411).payload, 12), uint32_t(P24_1S_LIST_COUNT));
        EXPECT_EQ(Bytes(ids.begin(), ids.begin() + bytes), orvsim::le32s(many));
    }
    for (auto rec : {std::make_pair(19, &oneSecond), std::make_pair(20, &energy)}) {
        // The buffer has exactly the size of the record, so the download must manage with no spare
        // room.
        std::vector<char> buf(rec.second->size());
        int bytes = 0;
        ASSERT_TRUE(vn17.protocol->txBuffDownload(rec.first, 0, 7, 1, 0, 0, nullptr, nullptr, nullptr, buf.data(),
                                                  int(buf.size()), &bytes));
        EXPECT_EQ(Bytes(buf.begin(), buf.end()), *rec.second);
    }
    // Purging list 14 goes with list 15, the page sends both.
    EXPECT_TRUE(vn17.protocol->deleteRecord(14, 0, 1, 0));
    EXPECT_TRUE(vn17.protocol->deleteRecord(15, 0, 1, 0));
    auto del = vn17.state().store.deletions;
    // The simulator notes deletions in the order they arrive, and the list numbers below are
    // checked in that order.
    ASSERT_EQ(del.size(), 2u);
    EXPECT_EQ(del[0].list, 14u);
    EXPECT_EQ(del[1].list, 15u);
    // A chunk that fails (no status pointer here: the result alone) ends the transfer.
    vn17.edit([&](orvsim::HandheldState &h) {
        h.store.faults = {{orvsim::TxStep::Chunk, 1, orvsim::TxFault::Status, 2}};
    });
    std::vector<char> buf(energy.size());
    // Starts at -1 so that the 0 expected below proves that the failing download wrote the count
    // itself.
    int bytes = -1;
    EXPECT_FALSE(vn17.protocol->txBuffDownload(20, 0, 7, 1, 0, 0, nullptr, nullptr, nullptr, buf.data(),
                                               int(buf.size()), &bytes));
    EXPECT_EQ(bytes, 0);
}

// Builds a spectrum event with a 16-bit kind, a 124-byte header that starts with the channel
// count, and n counts left at zero. With n = 4 that is 2 + 124 + 16 = 142 bytes, and with n = 0
// the header stands alone. The offsets 12 and 26 count from the header, so 2 is added for the
// kind.
Bytes spectrumPayload(int kind, uint32_t n, float at12, float at26)
{
    Bytes p(2 + 124 + 4 * n, 0);
    orvsim::putU16(p, 0, uint16_t(kind));
    orvsim::putU32(p, 2, n);
    uint32_t a, b;
    // The bits of the floats are copied into integers, because putU32 would otherwise receive a
    // converted whole number.
    std::memcpy(&a, &at12, 4);
    std::memcpy(&b, &at26, 4);
    orvsim::putU32(p, 2 + 12, a);
    orvsim::putU32(p, 2 + 26, b);
    return p;
}

// Written once for both protocols. AssayR is a separate parameter since each has its own type for
// the assay results, and the signal carries a pointer to exactly that type.
template <class P, class AssayR>
void checkEvents(int type)
{
    Instrument<P> inst(type);
    ASSERT_TRUE(inst.ready());
    P &p = *inst.protocol;
    // Has to be in place before the first event, as do the spies, or early posts would be missing
    // from the total at the end.
    PostedTypes posted(&inst.dev);
    QSignalSpy plain(&p, &P::spectrumData), cs(&p, &P::csStabSpectrumData), acc(&p, &P::accumulatedSpectrumData),
        total(&p, &P::totalData), pulse(&p, &P::pulseData), status(&p, &P::statusData),
        connman(&p, &P::connmanData), prog(&p, &P::progressData), assay(&p, &P::assayResultsData),
        identify(&p, &P::identifyResultsData), csres(&p, &P::csStabResultsData);
    // No channels at all: the header alone must still give a spectrum with its dose and dose-rate
    // sum.
    inst.sim.pushEvent(10002, spectrumPayload(1, 0, 1.5f, 3.0f));
    inst.sim.pushEvent(10002, spectrumPayload(2, 4, 0, 0));
    inst.sim.pushEvent(10002, spectrumPayload(4, 4, 0, 0));
    inst.sim.pushEvent(10002, spectrumPayload(7, 4, 0, 0));
    inst.sim.pushEvent(10004, hex("01000000"));  // not hooked by this generation
    inst.sim.pushEvent(10010, hex("01000000"));
    inst.sim.pushEvent(10011, hex("01000000"));
    inst.sim.pushEvent(10005, Bytes(62, 1));
    inst.sim.pushEvent(10006, Bytes(8220, 2));
    inst.sim.pushEvent(10007, Bytes(200, 3));
    inst.sim.pushEvent(10013, Bytes(638, 4));
    inst.sim.pushEvent(10012, Bytes(20, 5));
    Bytes a(676, 0);
    orvsim::putU16(a, 0, 1200);  // no on-the-fly marker: passed as sent
    inst.sim.pushEvent(10014, a);
    inst.sim.pushEvent(10009, Bytes(1383, 6));
    inst.sim.pushEvent(10015, hex("07000000"));
    // The event pushed last serves as the end mark. When its signal is there, the events before it
    // have been dealt with, and the exact counts below can be trusted to be final.
    ASSERT_TRUE(devicetest::waitFor([&] { return csres.count() == 1; }));
    ASSERT_EQ(plain.count(), 1);
    auto s = plain[0][0].template value<std::shared_ptr<Spectrum>>();
    EXPECT_EQ(s->channels(), 0);
    EXPECT_FLOAT_EQ(s->dose(), 1.5f);     // dose at 12 in this generation
    EXPECT_FLOAT_EQ(s->dr_summ(), 3.0f);  // dose-rate sum at 26
    ASSERT_EQ(cs.count(), 1);
    EXPECT_EQ(cs[0][0].template value<std::shared_ptr<Spectrum>>()->type(), 4u);
    ASSERT_EQ(acc.count(), 1);
    EXPECT_EQ(acc[0][0].template value<std::shared_ptr<Spectrum>>()->type(), 2u);
    EXPECT_EQ(total.count(), 1);
    EXPECT_EQ(pulse.count(), 1);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(connman.count(), 1);
    EXPECT_EQ(prog.count(), 1);
    ASSERT_EQ(assay.count(), 1);
    EXPECT_EQ(+assay[0][0].template value<std::shared_ptr<AssayR>>()->count, 1200);
    EXPECT_EQ(identify.count(), 1);
    EXPECT_EQ(csres[0][0].toInt(), 7);
    // Twelve copies of the type, one for each post. Fifteen events were pushed, which fits the
    // three one-word events 10004, 10010 and 10011 being left out. P24 must post 21 here and not
    // the 15 of the protocol whose table it shares.
    EXPECT_EQ(posted.types, std::vector<int>(12, type));
}

TEST_F(P15Test, EventsReachTheirSignals) { checkEvents<P15Protocol, P15_assay_results>(15); }
TEST_F(P15Test, P24EventsCarryItsTypeAndRecords) { checkEvents<P24Protocol, P24_assay_results>(21); }

// A stored spectrum is found by method name, slot and type together, and all three have to match.
TEST_F(P15Test, UploadedSpectraAreReadBackByMethodNameTheLocalBackgroundAt65000)
{
    Instrument<P15Protocol> vn16(15);
    ASSERT_TRUE(vn16.ready());
    int status = -1;
    // Slot 65000 follows the same rule as slot 3 here: the method name still counts. In P14 that
    // slot gives the same spectrum for every method number tried.
    for (int slot : {3, 65000}) {
        P15_spectrum_data d;
        std::memset(&d, 0, sizeof d);
        d.channels = 4;
        d.counts[0] = uint32_t(slot);
        // Above 2147483647, the largest signed 32-bit number, so a count handled as signed would
        // come back negative. The live time of 2 to the power 33 likewise needs more than 32 bits.
        d.counts[3] = 4000000000u;
        d.live_time = 1ull << 33;
        ASSERT_TRUE(vn16.protocol->uploadCalibSpect(d, "KUTh", slot, 1, status));
        P15_calib_spectrum back;
        ASSERT_TRUE(vn16.protocol->downloadCalibSpect("KUTh", slot, 1, back, status));
        EXPECT_EQ(uint32_t(back.spectrum.channels), 4u);
        EXPECT_EQ(uint32_t(back.spectrum.counts[0]), uint32_t(slot));
        EXPECT_EQ(uint32_t(back.spectrum.counts[3]), 4000000000u);
        EXPECT_EQ(uint64_t(back.spectrum.live_time), 1ull << 33);
        // Another method, or the other type, holds none.
        EXPECT_FALSE(vn16.protocol->downloadCalibSpect("Ore", slot, 1, back, status));
        // Same name and slot, but type 0 instead of the 1 used for the upload.
        EXPECT_FALSE(vn16.protocol->downloadCalibSpect("KUTh", slot, 0, back, status));
    }
}

TEST_F(P15Test, OnlyItsOwnNumberKeyIsKnown)
{
    // No instrument is connected, as receiveData works on the value it is given.
    P15Protocol p;
    QSignalSpy csres(&p, &P15Protocol::csStabResultsData);
    // Each list is a key and its value as text. The known key turns "7" into the number 7 and
    // sends the signal; the other is refused with false, so that exactly one signal is counted.
    QVariant a(QStringList{"CS_STAB_RESULTS", "7"}), b(QStringList{"gamma_20hz", "1"});
    EXPECT_TRUE(p.receiveData(a));
    EXPECT_FALSE(p.receiveData(b));
    ASSERT_EQ(csres.count(), 1);
    EXPECT_EQ(csres[0][0].toInt(), 7);
}

} // namespace
