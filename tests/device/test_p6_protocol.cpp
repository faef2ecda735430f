// The QX-03v2 generation end to end: parameters, the measurement list, stored
// measurements and their deletion through its own file commands, and the live
// readings event.
#include "device/p6_comm.h"
#include "device/p6_protocol.h"
#include "device/pxx_device.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_p6.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using devicetest::connectDevice;
using devicetest::waitFor;
using orvsim::Bytes;

namespace {

// Byte i is i * 7 + seed, cut to eight bits. As 7 is odd, the values repeat only after 256 bytes,
// so data shifted by a few bytes does not compare equal.
Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + seed);
    return b;
}

// A whole stored measurement of 4063 bytes, with the year as two bytes at offset 12 and the
// susceptibility as a float at 43. The other bytes are filling; the offsets must match the layout
// of P6_meas_log_entry.
Bytes measurement(uint16_t year, float susc)
{
    Bytes b = pattern(4063, 1);
    orvsim::le::put16(b, 12, year);
    orvsim::le::putF32(b, 43, susc);
    return b;
}

class P6Test : public devicetest::ProtocolTest<P6Protocol, 10, 10> {
protected:
    // Runs fn on the simulator's own state, so a test can prepare files and settings or look at
    // them between commands.
    void edit(const std::function<void(orvsim::P6Sim &)> &fn)
    {
        sim_->withInstrument([&](orvsim::Instrument &in) { fn(orvsim::p6State(in)); });
    }
};

// Number -1 selects the last measurement instead of a numbered one. Numbers are padded to four
// digits but not cut to four: 12345 keeps its five.
TEST_F(P6Test, FileNames)
{
    EXPECT_EQ(P6Protocol::filename(P6Protocol::Measurement, -1), "meas/last.dat");
    EXPECT_EQ(P6Protocol::filename(P6Protocol::Measurement, 12), "meas/meas0012.dat");
    EXPECT_EQ(P6Protocol::filename(P6Protocol::Note, 7), "notes/rec0007.wav");
    EXPECT_EQ(P6Protocol::filename(P6Protocol::Auxiliary, 7), "aux/aux0007.dat");
    EXPECT_EQ(P6Protocol::filename(P6Protocol::Auxiliary2, 12345), "aux/aux12345.dat");
}

TEST_F(P6Test, TheMeasurementListAndItsMeasurements)
{
    edit([](orvsim::P6Sim &s) {
        s.list[0] = {3, 1};
        s.list[1] = {0, 0};
        // Entry 33 is row 1 of the list that starts at 32, so it turns up as list[1] after the
        // second call.
        s.list[33] = {1, 2};  // in the second list
        s.files[orvsim::p6MeasName(0)] = measurement(2023, 1.5f);
        s.files[orvsim::p6MeasName(33)] = measurement(2024, -0.25f);
    });
    P6_entry_table_rec list[P6_ENTRIES_PER_LIST];
    ASSERT_TRUE(proto_->getMeasLogEntryList(0, list));
    EXPECT_EQ(uint32_t(list[0].key), 3u);
    EXPECT_EQ(int(list[0].flags), 1);
    EXPECT_EQ(uint32_t(list[1].key), 0u);
    // The array is reused: list[1] held zeros from the first list, so key 1 proves that the second
    // call filled it.
    ASSERT_TRUE(proto_->getMeasLogEntryList(32, list));
    EXPECT_EQ(uint32_t(list[1].key), 1u);
    EXPECT_EQ(int(list[1].flags), 2);

    P6_meas_log_entry e;
    // Remembers how many requests there were, so that since(from) gives those of the next call
    // alone.
    const size_t from = sim_->requests().size();
    ASSERT_TRUE(proto_->getMeasLogEntry(33, e));
    EXPECT_EQ(int(e.year), 2024);
    EXPECT_FLOAT_EQ(float(e.susceptibility), -0.25f);
    // In reads of at most 450 bytes, each asking only for what is still missing.
    auto rq = since(from);
    // 4063 bytes in reads of 450 make nine full reads, 4050 bytes, and a tenth for the remaining
    // 13. The payload holds the offset at byte 32 and the length at 36, behind the name field.
    ASSERT_EQ(rq.size(), 10u);
    EXPECT_EQ(orvsim::le::get32(rq[9].payload, 32), 4050u);
    EXPECT_EQ(orvsim::le::get32(rq[9].payload, 36), 13u);

    // Short deliveries still make a whole measurement.
    edit([](orvsim::P6Sim &s) { s.short_read = 100; });
    // The next read must start where the delivered bytes ended, not where the requested ones would
    // have.
    ASSERT_TRUE(proto_->getMeasLogEntry(0, e));
    EXPECT_EQ(int(e.year), 2023);

    // A measurement file that ends early is no measurement; the entry stays as it was.
    edit([](orvsim::P6Sim &s) { s.files[orvsim::p6MeasName(5)] = Bytes(4000, 1); });
    // Starts as a copy of entry 0, year 2023. The file for entry 5 is 63 bytes too short and
    // filled with ones, so a partial copy would show up as year 257.
    P6_meas_log_entry untouched = e;
    EXPECT_FALSE(proto_->getMeasLogEntry(5, untouched));
    EXPECT_EQ(int(untouched.year), 2023);
    EXPECT_FALSE(proto_->getMeasLogEntry(6, untouched));  // no file at all
}

TEST_F(P6Test, ADeleteSucceedsOnlyWhenEveryFileOfTheEntryIsGone)
{
    // Entry 1 has all three files, entry 2 only its measurement, and entry 3 a measurement and a
    // note that cannot be deleted.
    edit([](orvsim::P6Sim &s) {
        for (int n : {1, 2, 3}) s.files[orvsim::p6MeasName(n)] = Bytes(10, 1);
        s.files[orvsim::p6NoteName(1)] = Bytes(10, 2);
        s.files[orvsim::p6AuxName(1)] = Bytes(10, 3);
        s.files[orvsim::p6NoteName(3)] = Bytes(10, 2);
        s.undeletable.insert(orvsim::p6NoteName(3));
    });
    // All three files there.
    EXPECT_TRUE(proto_->deleteEntry(1));
    // A measurement without note and auxiliary file: nothing is left.
    EXPECT_TRUE(proto_->deleteEntry(2));
    // A note the instrument will not delete: the measurement went, but not the entry.
    const size_t from = sim_->requests().size();
    // A missing file counts as gone, as entry 2 shows, but a file that is still there after its
    // delete makes the whole call fail.
    EXPECT_FALSE(proto_->deleteEntry(3));
    edit([](orvsim::P6Sim &s) {
        EXPECT_EQ(s.files.count(orvsim::p6MeasName(1)) + s.files.count(orvsim::p6NoteName(1)) +
                      s.files.count(orvsim::p6AuxName(1)) + s.files.count(orvsim::p6MeasName(2)) +
                      s.files.count(orvsim::p6MeasName(3)),
                  0u);
        EXPECT_EQ(s.files.count(orvsim::p6NoteName(3)), 1u);
    });
    // Every file is tried, in order, whatever the others gave.
    std::vector<std::string> deletes;
    // The name field is padded with zeros, so building a string from the payload stops at the end
    // of the name. Requests with other codes are passed over.
    for (const auto &r : since(from))
        if (r.code == 8210) deletes.push_back(std::string(reinterpret_cast<const char *>(r.payload.data())));
    // The auxiliary file is asked for although the note before it failed and entry 3 never had
    // one.
    EXPECT_EQ(deletes, (std::vector<std::string>{orvsim::p6MeasName(3), orvsim::p6NoteName(3), orvsim::p6AuxName(3)}));

    // A delete that gets no answer at all is not a delete.
    edit([](orvsim::P6Sim &s) { s.files[orvsim::p6MeasName(4)] = Bytes(1, 1); });
    // The first delete request, for the measurement, gets no answer. This must not be taken for
    // the missing file that deleteEntry accepts.
    sim_->addFault({orvsim::FaultKind::Silence, 1, 8210, 0});
    EXPECT_FALSE(proto_->deleteEntry(4));
}

TEST_F(P6Test, ReadsAndWritesThroughItsFileCommands)
{
    unsigned char buf[2000];
    int total = -1;
    const size_t from = sim_->requests().size();
    // total starts at -1, so the zero afterwards shows that it is set even when no request goes
    // out.
    EXPECT_TRUE(proto_->readFile("meas/none", buf, 0, 0, &total));  // nothing asked: nothing sent
    EXPECT_EQ(total, 0);
    EXPECT_EQ(sim_->requests().size(), from);

    // The concentration dialog's way of storing a table.
    Bytes lut = pattern(116, 4);
    ASSERT_TRUE(proto_->writeFile("lut", P6_FILE_MKDIR, nullptr, 0));
    EXPECT_FALSE(proto_->writeFile("lut/lut3.dat", P6_FILE_DELETE, nullptr, 0));  // not there yet
    ASSERT_TRUE(proto_->writeFile("lut/lut3.dat", P6_FILE_CREATE, nullptr, 0));
    ASSERT_TRUE(proto_->writeFile("lut/lut3.dat", P6_FILE_APPEND, lut.data(), 116));
    int size = 0;
    ASSERT_TRUE(proto_->fileInfo("lut/lut3.dat", size));
    EXPECT_EQ(size, 116);
    // Reading from offset 16 of 116 bytes leaves 100, however much more is asked for.
    ASSERT_TRUE(proto_->readFile("lut/lut3.dat", buf, 16, 1000, &total));
    EXPECT_EQ(total, 100);  // ends at the end of the file
    EXPECT_EQ(std::memcmp(buf, lut.data() + 16, 100), 0);
    EXPECT_FALSE(proto_->fileInfo("lut/lut9.dat", size));
    EXPECT_FALSE(proto_->writeFile("lut/big", P6_FILE_APPEND, buf, P6_WRITE_MAX + 1));

    // A reply whose count claims more than it carries gives only what it carries.
    sim_->setHandler(8211, [](orvsim::Instrument &, const orvsim::Request &) {
        Bytes b;
        orvsim::le::put32(b, 0, 400);
        b.insert(b.end(), 10, 0x77);
        return orvsim::Reply::ok(b);
    });
    int got = -1;
    // Needed for the check of buf[10], which would otherwise still hold 186, byte 26 of the table
    // read above.
    std::memset(buf, 0, sizeof buf);
    // This function reports success as 0, unlike the bool methods of the protocol class.
    ASSERT_EQ(P6_Read_File(dev_->connId(), "x", buf, 0, 400, &got, 1), 0);
    EXPECT_EQ(got, 10);
    EXPECT_EQ(buf[9], 0x77);
    EXPECT_EQ(buf[10], 0);
}

TEST_F(P6Test, ParametersStatusAndMemory)
{
    Bytes params = pattern(319, 9);
    edit([&](orvsim::P6Sim &s) {
        s.params = params;
        s.params_extra = 4000;  // the reply may carry more than the record
        s.memory_used = 1234;
        s.memory_text = "SD: 12 MB free";
    });
    P6_params p;
    ASSERT_TRUE(proto_->getParams(p));
    EXPECT_EQ(std::memcmp(&p, params.data(), 319), 0);
    // Checks single fields against raw offsets, which catches a member that moved. The casts make
    // plain copies, since a field at offset 105 is not aligned. Keep a seed whose bytes at 52 and
    // 315 do not form a NaN: it never equals itself, and the comparison would fail.
    EXPECT_EQ(float(p.calib_pin.fs), orvsim::le::getF32(params, 52));
    EXPECT_EQ(uint32_t(p.bt_baud_rate), orvsim::le::get32(params, 105));
    EXPECT_EQ(float(p.calib2_pin.cond_meas[7]), orvsim::le::getF32(params, 287 + 28));
    // The pattern puts 211 at byte 102, where this field lies, so finding 42 there afterwards
    // proves the write.
    p.contrast = 42;
    ASSERT_TRUE(proto_->setParams(p));
    edit([](orvsim::P6Sim &s) { EXPECT_EQ(s.params[102], 42); });

    unsigned used = 0;
    std::vector<unsigned char> text(P6_MEMORY_TEXT, 0xCC);
    ASSERT_TRUE(proto_->getMemoryUsage(used, text.data()));
    EXPECT_EQ(used, 1234u);
    EXPECT_STREQ(reinterpret_cast<const char *>(text.data()), "SD: 12 MB free");
    EXPECT_EQ(text.back(), 0);

    // 300 bytes are fewer than the 319 of the record, so the reply must be refused and the
    // caller's record left as it was.
    sim_->addFault({orvsim::FaultKind::Short, 1, 8201, 300});
    P6_params untouched = p;
    EXPECT_FALSE(proto_->getParams(untouched));
    EXPECT_EQ(std::memcmp(&untouched, &p, sizeof p), 0);
}

TEST_F(P6Test, LiveReadingsArriveAsSignalsAndShortOnesAreDropped)
{
    std::vector<P6_live_meas_data> got;
    QObject::connect(proto_.get(), &P6Protocol::spectrumData,
                     [&](std::shared_ptr<P6_live_meas_data> d) { got.push_back(*d); });
    // The writes at offset 12 bring both full events to 16 bytes. The short one is the first 12
    // bytes of live and so lacks its second reading.
    Bytes progress, live, shorter;
    orvsim::le::put32(progress, 0, 2);
    orvsim::le::put32(progress, 4, 40);
    orvsim::le::put32(progress, 12, 0);
    orvsim::le::put32(live, 0, 130);
    orvsim::le::putF32(live, 8, 1.5f);
    orvsim::le::putF32(live, 12, 0.25f);
    shorter = Bytes(live.begin(), live.begin() + 12);
    sim_->pushEvent(P6_EVENT_LIVE_MEAS, progress);
    // Pushed between the two good events: once the last one has arrived, the short one has had its
    // turn, and a count of two shows it was dropped.
    sim_->pushEvent(P6_EVENT_LIVE_MEAS, shorter);
    sim_->pushEvent(P6_EVENT_LIVE_MEAS, live);
    ASSERT_TRUE(waitFor([&] { return got.size() >= 2; }));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(uint32_t(got[0].kind), 2u);
    EXPECT_EQ(uint32_t(got[0].value), 40u);
    EXPECT_EQ(uint32_t(got[1].kind), 130u);
    EXPECT_FLOAT_EQ(float(got[1].reading[0]), 1.5f);
    EXPECT_FLOAT_EQ(float(got[1].reading[1]), 0.25f);
}

TEST_F(P6Test, RequestBytes)
{
    P6_params params;
    std::memset(&params, 0x31, sizeof params);
    P6_status status;
    P6_entry_table_rec list[P6_ENTRIES_PER_LIST];
    int value = 0, state = 0;
    unsigned char screen[P6_SCREEN_SIZE];
    // fileInfo and readFile below must succeed, so the file they name has to exist.
    edit([](orvsim::P6Sim &s) { s.files["meas/last.dat"] = Bytes(4063, 0); });
    // The timeout is compared with a 16-bit request field. Rows expect 800 unless they say
    // otherwise; for clearLogs, 300000 & 0xFFFF gives 37856.
    struct Case {
        const char *what;
        std::function<bool()> call;
        uint16_t code;
        Bytes payload;
        uint16_t timeout = 800;
    };
    // Names must fit in 32 bytes, because the two words are written over whatever stands from byte
    // 32 on.
    auto head = [](const char *name, uint32_t a, uint32_t b) {
        Bytes h(40, 0);
        std::memcpy(h.data(), name, std::strlen(name));
        orvsim::le::put32(h, 32, a);
        orvsim::le::put32(h, 36, b);
        return h;
    };
    // The order matters: getParams overwrites params, so the setParams row fills it again first,
    // and setState(3) comes before getState so that 3 can be read back. The 30-byte read stays
    // below 450 and therefore takes a single request.
    const std::vector<Case> cases = {
        {"getParams", [&] { return proto_->getParams(params); }, 8201, {}},
        {"setParams", [&] { std::memset(&params, 0x31, sizeof params); return proto_->setParams(params); }, 8202,
         Bytes(319, 0x31)},
        {"getStatus", [&] { return proto_->getStatus(status); }, 8203, {}},
        {"getMeasLogEntryList", [&] { return proto_->getMeasLogEntryList(64, list); }, 8204, {64, 0, 0, 0}},
        {"clearLogs", [&] { return proto_->clearLogs(); }, 8206, {255, 0, 0, 0}, uint16_t(300000 & 0xFFFF)},
        {"measure", [&] { return proto_->measure(value); }, 8212, {}},
        {"sendEvent", [&] { return proto_->sendEvent(7); }, 8022, {7, 0, 0, 0}},
        {"setState", [&] { return proto_->setState(3); }, 8023, {3, 0, 0, 0}},
        {"getState", [&] { return proto_->getState(&state); }, 8024, {}},
        {"getScreen", [&] { return proto_->getScreen(screen); }, 8213, {}},
        {"fileInfo", [&] { return proto_->fileInfo("meas/last.dat", value); }, 8209, head("meas/last.dat", 0, 0)},
        {"readFile", [&] { return proto_->readFile("meas/last.dat", screen, 20, 30, nullptr); }, 8211,
         head("meas/last.dat", 20, 30)},
        {"writeFile", [&] { return proto_->writeFile("lut", P6_FILE_MKDIR, nullptr, 0); }, 8210, head("lut", 1, 0)},
    };
    for (const Case &c : cases) {
        const size_t from = sim_->requests().size();
        EXPECT_TRUE(c.call()) << c.what;
        auto rq = since(from);
        // Stops the test if the count is wrong, since the lines below read rq[0].
        ASSERT_EQ(rq.size(), 1u) << c.what;
        EXPECT_EQ(rq[0].code, c.code) << c.what;
        EXPECT_EQ(rq[0].param, c.timeout) << c.what;
        EXPECT_EQ(rq[0].payload, c.payload) << c.what;
    }
    EXPECT_EQ(state, 3);
}

} // namespace
