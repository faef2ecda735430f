// The BW-3x command set end to end: P4Protocol (with P2Protocol on the same device,
// as the BW-35 tab holds them) through the link library and TCP to the simulator.
#include "device/p2_protocol.h"
#include "device/p4_protocol.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_p2.h"
#include "tests/sim/sim_p4.h"

#include <gtest/gtest.h>

using earlytest::Bytes;
using earlytest::at;
using earlytest::Marked;
using orvsim::P4Records;
using orvsim::le32;

namespace {

// Checks P4Protocol against the simulator, from the bytes each command sends to the fields each
// reply fills. The fixture connects with start(4); tests then read snapshots of the simulator's
// records and compare the structures with the raw bytes at fixed offsets, which pins the record
// layouts. Log reads share a pattern: the count call also returns a position, and that position
// goes back with each entry request, or the instrument refuses it. Expected payloads made of
// 32-bit values are joined low byte first by a helper. Other tests cover read-edit-write of
// parameters, faults, a second protocol on the same device and the static model tables.
Bytes words(std::initializer_list<uint32_t> w)
{
    Bytes b;
    for (uint32_t v : w) b = orvsim::cat({b, le32(v)});
    return b;
}

class P4Test : public earlytest::GenerationTest<P4Protocol> {
protected:
    // The base fixture must be set up before start(4) makes the connection that proto and sim are
    // used on.
    void SetUp() override
    {
        earlytest::GenerationTest<P4Protocol>::SetUp();
        start(4);
    }
    // Returns a copy, so a snapshot kept in a variable does not follow later writes; call it again
    // to see their effect.
    P4Records state() { return records<P4Records>(); }
};

TEST_F(P4Test, CommandsSendTheirBytes)
{
    int n = 0, pos = 0;
    P4_params params;
    std::memset(&params, 0x11, sizeof params);
    P4_status status;
    P4_stab_log_entry stab;
    P4_assay_log_entry assay;
    P4_survey_log_entry survey;
    P4_spect_log_entry spect;
    P4_ident_log_entry ident;
    P4_airspect_log_entry air;
    P4_log_list list;
    PXX_gps_coords gps;
    P4Protocol::Screen screen;
    const unsigned char lib[4] = {9, 8, 7, 6};
    // The expected bytes are copied now, while the structure is filled with 0x11, and stop at 488,
    // the part that is written back.
    const Bytes params_sent(reinterpret_cast<uint8_t *>(&params), reinterpret_cast<uint8_t *>(&params) + 488);
    // The rows share variables and depend on their order: the log list row fills the list that the
    // next row sends back, and the clear comes last because the entry rows need their logs. The
    // word order differs by command: 8010 takes index, part, position, while 8018 takes position,
    // index, part. The library row shows two 16-bit values before the data, 0x0140 as 40 01 and
    // length 4 as 04 00.
    earlytest::checkCommands(
        *this,
        {
            {"params", [&] { return proto->getParams(params); }, {{8004, 2000, {}}}},
            {"set params: the first 488 bytes",
             [&] {
                 // The row before this one read the simulator's parameters into the same
                 // structure, so the pattern must be restored or the payload would not match the
                 // bytes copied earlier.
                 std::memset(&params, 0x11, sizeof params);
                 return proto->setParams(params);
             },
             {{8005, 2000, params_sent}}},
            {"status", [&] { return proto->getStatus(status); }, {{8006, 2000, {}}}},
            {"stab count", [&] { return proto->getStabLogNumEntries(n, pos); }, {{8009, 5000, {}}}},
            {"stab entry: index, part, position", [&] { return proto->getStabLogEntry(2, 77, 1, stab); },
             {{8010, 2000, words({2, 1, 77})}}},
            {"assay count", [&] { return proto->getAssayLogNumEntries(n, pos); }, {{8011, 5000, {}}}},
            {"assay entry", [&] { return proto->getAssayLogEntry(1, 78, 0, assay); }, {{8012, 5000, words({1, 0, 78})}}},
            {"survey count", [&] { return proto->getSurveyLogNumEntries(n, pos); }, {{8014, 5000, {}}}},
            {"survey entry: index, position", [&] { return proto->getSurveyLogEntry(3, 79, survey); },
             {{8015, 5000, words({3, 79})}}},
            {"spectrum count", [&] { return proto->getSpectLogNumEntries(1, n, pos); }, {{8017, 5000, words({1})}}},
            {"spectrum entry: position, index, part", [&] { return proto->getSpectLogEntry(1, 80, 0, spect); },
             {{8018, 2000, words({80, 1, 0})}}},
            {"log list", [&] { return proto->getLogList(list); }, {{8019, 2000, {}}}},
            {"set log list", [&] { return proto->setLogList(list); }, {{8020, 2000, state().replies[8019]}}},
            {"position", [&] { return proto->getGPSCoords(gps); }, {{8022, 2000, {}}}},
            {"ident count", [&] { return proto->getIdentLogNumEntries(n, pos); }, {{8023, 5000, {}}}},
            {"ident record", [&] { return proto->getIdentLogEntry(1, 82, 0, &ident, nullptr); },
             {{8024, 5000, words({1, 0, 82})}}},
            {"ident spectrum", [&] { return proto->getIdentLogEntry(0, 82, 1, nullptr, &spect); },
             {{8024, 5000, words({0, 1, 82})}}},
            {"long press", [&] { return proto->sendEvent(P4Protocol::LongPress); }, {{8025, 2000, words({2})}}},
            {"photomultiplier off", [&] { return proto->offPMT(true); }, {{8026, 2000, words({1})}}},
            {"screen", [&] { return proto->getScreen(screen); }, {{8027, 2000, {}}}},
            {"clear library", [&] { return proto->clearNucLib(); }, {{8028, 2000, {}}}},
            {"write library", [&] { return proto->writeNucLib(0x0140, 4, lib); },
             {{8029, 2000, {0x40, 0x01, 4, 0, 9, 8, 7, 6}}}},
            {"test library", [&] { return proto->testNucLib(); }, {{8031, 2000, {}}}},
            {"air count", [&] { return proto->getAirSpectLogNumEntries(n, pos); }, {{8032, 5000, {}}}},
            {"air entry", [&] { return proto->getAirSpectLogEntry(0, 83, air); }, {{8033, 2000, words({0, 83})}}},
            {"clear", [&] { return proto->clearLogs(P4_LOG_STAB | P4_LOG_IDENT); }, {{8013, 50000, words({0x11})}}},
        });

    // A library chunk above 64 bytes goes nowhere.
    unsigned char big[65] = {0};
    // 65 is the first length over the limit. The call must fail before anything is sent, so the
    // list of requests stays empty.
    auto none = sent([&] { EXPECT_FALSE(proto->writeNucLib(0, 65, big)); });
    EXPECT_TRUE(none.empty());
    // The library function below the protocol class refuses the length too, with -1, so a direct
    // caller meets the same limit.
    EXPECT_EQ(P4_Write_Nuc_Lib(proto->connId(), 0, 65, big, 1), -1);
    unsigned char buf[8];
    int used = 0;
    // A null buffer with a size of 8 is refused up front, again without a request.
    none = sent([&] { EXPECT_FALSE(proto->memoryUsage(used, nullptr, 8)); });
    EXPECT_TRUE(none.empty());
    // The memory figure shares its code with the position request.
    auto got = sent([&] { EXPECT_TRUE(proto->memoryUsage(used, buf, sizeof buf)); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 8022);
    const Bytes reply = state().replies[8022];
    // The figure is the first reply byte read as signed, so 0xFF would give -1 and not 255.
    EXPECT_EQ(used, int(int8_t(reply[0])));
    // The text begins at byte 4 of the reply, and as many bytes are copied as the buffer was said
    // to hold.
    EXPECT_EQ(std::memcmp(buf, &reply[4], sizeof buf), 0);
}

TEST_F(P4Test, ParameterEditKeepsWhatItDoesNotTouch)
{
    // Kept as the reference for both the layout checks and the final comparison, since setParams
    // changes the simulator's record.
    const Bytes before = state().replies[8004];
    P4_params p;
    ASSERT_TRUE(proto->getParams(p));
    // Each check compares a field with the raw bytes at its offset in the reply. Inserting or
    // resizing a member shifts those after it and fails here.
    EXPECT_TRUE(at(before, 0, p.audio_vol));
    EXPECT_TRUE(at(before, 44, p.C));
    EXPECT_TRUE(at(before, 104, p.rois));
    EXPECT_TRUE(at(before, 152, p.q));
    EXPECT_TRUE(at(before, 236, p.a3));
    EXPECT_TRUE(at(before, 260, p.error_mask));
    EXPECT_TRUE(at(before, 272, p.bt_gps_addr));
    EXPECT_TRUE(at(before, 286, p.bt_hf_uuid));
    EXPECT_TRUE(at(before, 300, p.K_roi_from));
    EXPECT_TRUE(at(before, 310, p.Th_roi_to));
    EXPECT_TRUE(at(before, 332, p.dose_calib));
    EXPECT_TRUE(at(before, 346, p.gps_pin));
    EXPECT_TRUE(at(before, 364, p.identify_time));
    EXPECT_TRUE(at(before, 388, p.lin_params));
    EXPECT_TRUE(at(before, 416, p.gm_dose_calib));
    EXPECT_TRUE(at(before, 444, p.user_nuclib));
    EXPECT_TRUE(at(before, 460, p.display_flags));
    EXPECT_TRUE(at(before, 472, p.nai_dose_corr_a));
    EXPECT_TRUE(at(before, 484, p.reacquire_only_cps));
    // The remainder starts at 488, exactly where the written part ends.
    EXPECT_TRUE(at(before, 488, p.remainder));

    p.user_nuclib = 1;
    p.dose_calib = 1.25f;
    // The literal is 6 digits, 5 written zeros and the closing zero, 12 bytes in all, so the copy
    // reads just to its end.
    std::memcpy(p.gps_pin, "123456\0\0\0\0\0", 12);
    ASSERT_TRUE(proto->setParams(p));
    Bytes want = before;
    // The three edits land at 444, 332 and 346; every other byte must equal what was read,
    // including bytes that no check above names.
    orvsim::put16(want, 444, 1);
    orvsim::putf(want, 332, 1.25f);
    std::memcpy(&want[346], "123456\0\0\0\0\0", 12);
    EXPECT_EQ(state().replies[8004], want);  // the read-only remainder was never sent

    // A reply that stops before the part written back is no parameter record.
    Marked<P4_params> m;
    // 487 bytes is one short of the written part and must fail; 488 is the smallest reply accepted
    // below.
    sim->addFault({orvsim::FaultKind::Short, 1, 8004, 487});
    EXPECT_FALSE(proto->getParams(m.v));
    EXPECT_TRUE(m.untouched());
    sim->addFault({orvsim::FaultKind::Short, 1, 8004, 488});
    // p still holds the remainder of the first, full read, so zeros after this call show that the
    // missing part was actively cleared.
    EXPECT_TRUE(proto->getParams(p));
    EXPECT_TRUE(at(want, 0, p.audio_vol));
    for (uint8_t b : p.remainder) ASSERT_EQ(b, 0);  // zeroed, not left over
}

TEST_F(P4Test, LogEntriesAreReadInPlace)
{
    edit<P4Records>([](P4Records &s) {
        // Byte 32 of a survey entry is its sample count. The three edits plant counts that would
        // run past the arrays or below zero if they were trusted.
        s.logs["survey"].entries[1][32] = 200;                  // more samples than the entry holds
        orvsim::put32(s.logs["ident"].entries[0], 88, 1000);    // more peaks than the entry holds
        orvsim::put32(s.logs["ident"].entries[0], 92, uint32_t(-3));
    });
    // Taken after the edits, so the images compared below are the same ones the instrument sends.
    const P4Records s = state();
    int count = 0, position = 0;
    ASSERT_TRUE(proto->getStabLogNumEntries(count, position));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(position, 77);

    // Newest first, as the data page reads them.
    for (int i = 0; i < count; ++i) {
        P4_stab_log_entry e;
        // The index counts from the oldest entry, so count - 1 - i walks 2, 1, 0. The position
        // must be the one returned with the count.
        ASSERT_TRUE(proto->getStabLogEntry(count - 1 - i, position, 1, e));
        const Bytes &img = s.logs.at("stab").entries[size_t(count - 1 - i)];
        // The ids run from 100 by index, so a wrong entry is noticed before its fields are
        // compared.
        EXPECT_EQ(e.header.id, uint32_t(100 + count - 1 - i));
        EXPECT_TRUE(at(img, 4, e.header.year));
        EXPECT_TRUE(at(img, 10, e.header.second));
        EXPECT_TRUE(at(img, 12, e.temperature));
        EXPECT_TRUE(at(img, 20, e.offset));
        EXPECT_TRUE(at(img, 28, e.selected_peak));
        EXPECT_TRUE(at(img, 32, e.result));
        EXPECT_TRUE(at(img, 34, e.pattern));
        EXPECT_TRUE(at(img, 44, e.has_spectrum));
        EXPECT_TRUE(at(img, 76, e.clock_time));
        EXPECT_TRUE(at(img, 92, e.fwhm));
        EXPECT_TRUE(at(img, 96, e.counts));
    }

    P4_assay_log_entry a;
    ASSERT_TRUE(proto->getAssayLogEntry(1, 78, 0, a));
    const Bytes &ai = s.logs.at("assay").entries[1];
    // Fields are sampled across the whole entry, up to the counts at 252, so an offset error in
    // the middle shows in the later ones.
    EXPECT_TRUE(at(ai, 32, a.meas_time));
    EXPECT_TRUE(at(ai, 72, a.th_cpm));
    EXPECT_TRUE(at(ai, 76, a.gps.coords));
    EXPECT_TRUE(at(ai, 88, a.gps.altitude));
    EXPECT_TRUE(at(ai, 108, a.highlight));
    EXPECT_TRUE(at(ai, 120, a.dose_unit));
    EXPECT_TRUE(at(ai, 180, a.C));
    EXPECT_TRUE(at(ai, 240, a.K_roi));
    EXPECT_TRUE(at(ai, 252, a.counts));

    P4_survey_log_entry sv;
    ASSERT_TRUE(proto->getSurveyLogEntry(1, 79, sv));
    const Bytes &si = s.logs.at("survey").entries[1];
    EXPECT_TRUE(at(si, 16, sv.gps.coords));
    EXPECT_TRUE(at(si, 28, sv.gps.altitude));
    // The planted 200 is cut to the array size, so a loop over num_samples stays inside samples.
    EXPECT_EQ(sv.num_samples, P4_SURVEY_SAMPLES_MAX);
    EXPECT_TRUE(at(si, 33, sv.scan_period));
    EXPECT_TRUE(at(si, 34, sv.group_id));
    EXPECT_TRUE(at(si, 36, sv.samples));

    P4_ident_log_entry id;
    P4_spect_log_entry sp;
    std::memset(&id, 0, sizeof id);
    ASSERT_TRUE(proto->getIdentLogEntry(0, 82, 1, &id, &sp));  // the spectrum part only
    // Part 1 fills the spectrum alone. The record was zeroed beforehand, so an id of 0 shows that
    // it was not written although its pointer was passed.
    EXPECT_EQ(id.header.id, 0u);
    const Bytes &ii = s.logs.at("ident_spect").entries[0];
    EXPECT_TRUE(at(ii, 8, sp.temperature));
    EXPECT_TRUE(at(ii, 24, sp.meas_time));
    EXPECT_TRUE(at(ii, 48, sp.fwhm));
    EXPECT_TRUE(at(ii, 52, sp.counts));
    ASSERT_TRUE(proto->getIdentLogEntry(0, 82, 0, &id, nullptr));
    const Bytes &ir = s.logs.at("ident").entries[0];
    // Both counts are forced into range: 1000 comes down to the array size and -3 goes up to 0.
    EXPECT_EQ(id.num_peaks, P4_IDENT_PEAKS_MAX);
    EXPECT_EQ(id.num_nuclides, 0);
    EXPECT_TRUE(at(ir, 44, id.gps));
    EXPECT_TRUE(at(ir, 84, id.stabilized));
    EXPECT_TRUE(at(ir, 96, id.peaks[0].position));
    // Peaks are 36 bytes each from offset 96, so peaks[1].left is at 96 + 36 + 20 = 152. The flags
    // of peaks[24] are at 992, right before the nuclides at 996.
    EXPECT_TRUE(at(ir, 96 + 36 + 20, id.peaks[1].left));
    EXPECT_TRUE(at(ir, 96 + 36 * 24 + 32, id.peaks[24].flags));
    EXPECT_TRUE(at(ir, 996, id.nuclides[0].nuclide_id));
    EXPECT_TRUE(at(ir, 996 + 48 + 8, id.nuclides[1].amount));
    // Nuclides are 48 bytes each. Ten of them end at 996 + 480 = 1476, which is where dose_rate is
    // expected.
    EXPECT_TRUE(at(ir, 996 + 48 * 9 + 20, id.nuclides[9].peaks));
    EXPECT_TRUE(at(ir, 1476, id.dose_rate));
    EXPECT_TRUE(at(ir, 1482, id.neutrons));

    // A log cleared on the instrument counts 0 entries.
    ASSERT_TRUE(proto->clearLogs(P4_LOG_SURVEY));
    ASSERT_TRUE(proto->getSurveyLogNumEntries(count, position));
    // An emptied log is a successful read with count 0, not a failure.
    EXPECT_EQ(count, 0);
}

TEST_F(P4Test, LayoutStatusScreenAndLibrary)
{
    const P4Records s = state();
    P4_log_list list;
    ASSERT_TRUE(proto->getLogList(list));
    EXPECT_TRUE(at(s.replies.at(8019), 8, list.block_size));
    EXPECT_EQ(list.num_logs, 3u);
    EXPECT_TRUE(at(s.replies.at(8019), 16, list.logs[0]));
    // Slots are 8 bytes each from offset 16, with blocks at byte 6, so slot 9 has it at 94. All
    // ten slots are read although num_logs says 3.
    EXPECT_TRUE(at(s.replies.at(8019), 16 + 8 * 9 + 6, list.logs[9].blocks));
    list.num_logs = 1000;
    // The count helper limits an impossible 1000 to the array size, so callers can use it as a
    // loop bound.
    EXPECT_EQ(P4_log_list_count(list), P4_LOG_LIST_MAX);
    list.logs[1].blocks = 12;
    // The true count goes back in before sending; otherwise the record would differ from the
    // expected one by more than the edited blocks value.
    list.num_logs = 3;
    ASSERT_TRUE(proto->setLogList(list));
    Bytes want = s.replies.at(8019);
    // Slot 1 starts at 16 + 8 = 24 and its blocks field is at byte 6, so the change lands at 30.
    orvsim::put16(want, 16 + 8 + 6, 12);
    EXPECT_EQ(state().replies[8019], want);

    P4_status st;
    ASSERT_TRUE(proto->getStatus(st));
    EXPECT_EQ(st.state, 0x1000u);
    P4Protocol::Screen screen;
    ASSERT_TRUE(proto->getScreen(screen));
    EXPECT_TRUE(at(s.replies.at(8027), 0, screen.data));
    PXX_gps_coords gps;
    int altitude = 0;
    // The altitude is an optional second output, taken from byte 12 of the same reply, right after
    // the coordinates.
    ASSERT_TRUE(proto->getGPSCoords(gps, &altitude));
    EXPECT_TRUE(at(s.replies.at(8022), 0, gps));
    EXPECT_TRUE(at(s.replies.at(8022), 12, altitude));

    // Loading a library as the tab does: clear, chunks of at most 64 bytes, test.
    Bytes lib(150);
    // Steps of 5 modulo 256 do not repeat within 150 bytes, so a chunk written to the wrong offset
    // cannot match by chance.
    for (size_t i = 0; i < lib.size(); ++i) lib[i] = uint8_t(i * 5 + 1);
    ASSERT_TRUE(proto->clearNucLib());
    for (size_t off = 0; off < lib.size(); off += 64) {
        // The 150 bytes go as 64, 64 and 22 at offsets 0, 64 and 128; the last chunk must be
        // shortened so as not to read past lib.
        unsigned short len = static_cast<unsigned short>(std::min<size_t>(64, lib.size() - off));
        ASSERT_TRUE(proto->writeNucLib(static_cast<unsigned short>(off), len, &lib[off]));
    }
    ASSERT_TRUE(proto->testNucLib());
    EXPECT_EQ(state().nuclib, lib);
    unsigned char back[40] = {0};
    // Bytes 100 to 139 span the chunk boundary at 128, so the read also proves that the pieces
    // were joined without a gap.
    ASSERT_TRUE(proto->readNucLib(100, 40, back, sizeof back));
    EXPECT_EQ(std::memcmp(back, &lib[100], 40), 0);

    ASSERT_TRUE(proto->sendEvent(P4Protocol::ShortPress));
    // A short press arrives as event 1; the long press in the command table is 2.
    EXPECT_EQ(state().events, (std::vector<uint32_t>{1}));
}

TEST_F(P4Test, BoardEventsStillReachP2OnTheSameDevice)
{
    auto p2 = std::make_shared<P2Protocol>();
    // P2Protocol joins the device that already serves proto. It must be registered before it can
    // send commands or receive the board's events.
    ASSERT_TRUE(dev->registerProtocol(p2));
    QSignalSpy spectra(p2.get(), &P2Protocol::spectrumData);
    QSignalSpy totals(p2.get(), &P2Protocol::gmNeutData);
    ASSERT_TRUE(p2->startMeas(30));
    sim->pushEvent(2031, {5, 0, 0, 0});
    // The spectrum is the simulator's response to startMeas, while the totals come from the pushed
    // event, so both routes are tested.
    ASSERT_TRUE(earlytest::waitSignals(spectra, 1));
    ASSERT_TRUE(earlytest::waitSignals(totals, 1));
    EXPECT_EQ(spectra.at(0).at(0).value<std::shared_ptr<Spectrum>>()->size(), 1024u);
    EXPECT_EQ(totals.at(0).at(0).value<std::shared_ptr<P2_gm_neut_total>>()->gm_total, 5);
}

TEST_F(P4Test, FailedCommandsLeaveOutputsUntouched)
{
    // Count and position are marked together, so a call that sets one and then fails is caught.
    // The marker is reused by two cases, which works because neither may alter it.
    struct Two {
        int count, position;
    };
    Marked<Two> two;
    Marked<P4_params> params;
    Marked<P4_status> status;
    Marked<P4_stab_log_entry> stab;
    Marked<P4_survey_log_entry> survey;
    Marked<P4_ident_log_entry> ident;
    Marked<P4_spect_log_entry> spect;
    Marked<P4_log_list> list;
    Marked<PXX_gps_coords> gps;
    Marked<P4Protocol::Screen> screen;
    Marked<int> used;
    Marked<unsigned char[16]> text;
    // Position and memory are both disturbed through 8022, the code they share. The ident case
    // passes both output pointers and expects neither to be written, whichever part was asked for.
    std::vector<earlytest::FailCase> cases = {
        {"params", 8004, [&] { return proto->getParams(params.v); }, [&] { return params.untouched(); }},
        {"status", 8006, [&] { return proto->getStatus(status.v); }, [&] { return status.untouched(); }},
        {"stab count", 8009, [&] { return proto->getStabLogNumEntries(two.v.count, two.v.position); },
         [&] { return two.untouched(); }},
        {"stab entry", 8010, [&] { return proto->getStabLogEntry(0, 77, 1, stab.v); }, [&] { return stab.untouched(); }},
        {"survey entry", 8015, [&] { return proto->getSurveyLogEntry(0, 79, survey.v); },
         [&] { return survey.untouched(); }},
        {"spect count", 8017, [&] { return proto->getSpectLogNumEntries(0, two.v.count, two.v.position); },
         [&] { return two.untouched(); }},
        {"ident entry", 8024, [&] { return proto->getIdentLogEntry(0, 82, 0, &ident.v, &spect.v); },
         [&] { return ident.untouched() && spect.untouched(); }},
        {"log list", 8019, [&] { return proto->getLogList(list.v); }, [&] { return list.untouched(); }},
        {"position", 8022, [&] { return proto->getGPSCoords(gps.v); }, [&] { return gps.untouched(); }},
        {"screen", 8027, [&] { return proto->getScreen(screen.v); }, [&] { return screen.untouched(); }},
        {"memory", 8022, [&] { return proto->memoryUsage(used.v, text.v, 16); },
         [&] { return used.untouched() && text.untouched(); }},
        {"set params", 8005, [&] { return proto->setParams(P4_params{}); }, [] { return true; }},
        {"test library", 8031, [&] { return proto->testNucLib(); }, [] { return true; }},
    };
    earlytest::checkFailures(*this, orvsim::FaultKind::Refuse, cases);
    earlytest::checkFailures(*this, orvsim::FaultKind::Status, cases);
    // A silent instrument is waited for until the time-out, so just the params and stab entry
    // cases run this way.
    earlytest::checkFailures(*this, orvsim::FaultKind::Silence, {cases[0], cases[3]});
    // An entry asked with a stale position is refused by the instrument.
    EXPECT_FALSE(proto->getStabLogEntry(0, 76, 1, stab.v));
    // The log's current position is 77, so 76 stands for an outdated one. The refusal must leave
    // the entry untouched, like the injected faults.
    EXPECT_TRUE(stab.untouched());
}

TEST(P4Models, NamesAndFeatures)
{
    EXPECT_EQ(P4Protocol::getModelName(1), "BW-35");
    EXPECT_EQ(P4Protocol::getModelName(16), "VN-7");
    EXPECT_EQ(P4Protocol::getModelName(11), "HZ-6");
    // Ids without a model, whether a gap in the numbering or negative, give an empty name rather
    // than a fallback text.
    EXPECT_TRUE(P4Protocol::getModelName(5).isEmpty());
    EXPECT_TRUE(P4Protocol::getModelName(12).isEmpty());
    EXPECT_TRUE(P4Protocol::getModelName(-1).isEmpty());

    // Each row lists the model ids that have the feature bit; an id not listed must not have it.
    const struct {
        unsigned bit;
        std::vector<int> models;
    } table[] = {
        {0x01, {1, 3, 10, 11}},       {0x02, {1, 2, 3, 4, 6, 7, 9, 10, 11}}, {0x04, {2, 6}},
        {0x08, {1, 2, 3, 4, 6, 7, 9, 10, 11}}, {0x10, {1, 2, 3, 6, 10, 11}}, {0x20, {3}},
        {0x40, {7}},                  {0x80, {1, 2, 3, 6, 7, 10, 11}},
    };
    for (const auto &row : table)
        for (int m = -1; m <= 20; ++m) {
            bool want = std::find(row.models.begin(), row.models.end(), m) != row.models.end();
            EXPECT_EQ(P4Protocol::modelHasFeature(m, row.bit), want) << "bit " << row.bit << " model " << m;
        }
    // An empty mask asks for nothing and is met by every id tried, including those without a name.
    for (int m = -1; m <= 20; ++m) EXPECT_TRUE(P4Protocol::modelHasFeature(m, 0));
    // Model 3 meets the combined mask, while model 1 has Feature 0x01 in the table but must still
    // fail when BGO is asked for.
    EXPECT_TRUE(P4Protocol::modelHasFeature(3, P4Protocol::FeatureBGO | P4Protocol::Feature01));
    EXPECT_FALSE(P4Protocol::modelHasFeature(1, P4Protocol::FeatureBGO));
}

} // namespace
