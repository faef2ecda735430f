// The QX-07 generation end to end: its commands and its device files (record table,
// concentration tables, head calibrations, templates, memory-card image,
// measurement files and the memory-card file system).
#include "device/p13_comm.h"
#include "device/p13_protocol.h"
#include "device/pxx_device.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_p13.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using devicetest::connectDevice;
using orvsim::Bytes;

namespace {

// Byte i is i * 13 + seed modulo 256, so pattern(18, 2) starts 2, 15, 28. Because 13 is odd, the
// sequence repeats only after 256 bytes, and data that arrives shifted by a few bytes does not
// compare equal.
Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 13 + seed);
    return b;
}

class P13Test : public devicetest::ProtocolTest<P13Protocol, 13, 13> {
protected:
    // Runs fn on the simulated instrument through withInstrument, giving it the P13 state and the
    // device files together. The tests use it both to plant state and to check it. lastCommit
    // relies on the callback having run before this returns.
    void edit(const std::function<void(orvsim::P13Sim &, orvsim::DeviceFiles &)> &fn)
    {
        sim_->withInstrument([&](orvsim::Instrument &in) { fn(orvsim::p13State(in), orvsim::deviceFiles(in)); });
    }
    // Returns a copy of the newest commit, so the caller can inspect it outside the instrument
    // access. With no commit recorded, the result is value-initialised: empty name and data, zero
    // arguments.
    orvsim::DeviceFiles::Commit lastCommit()
    {
        orvsim::DeviceFiles::Commit c{};
        edit([&](orvsim::P13Sim &, orvsim::DeviceFiles &f) {
            if (!f.commits.empty()) c = f.commits.back();
        });
        return c;
    }
};

TEST_F(P13Test, TheRecordTableReadsWholeAndListsThePresentRecords)
{
    edit([](orvsim::P13Sim &s, orvsim::DeviceFiles &) {
        // The slot index and the record number are independent: slot 0 holds number 5. The second
        // value is the present flag, so slot 3 keeps its number 7 although it is deleted.
        s.records[0] = {5, 1};
        s.records[2] = {9, 1};
        s.records[3] = {7, 0};  // deleted
        s.records[9999] = {3, 1};
    });
    // The table takes 120000 bytes, so it is kept on the heap rather than the stack.
    auto table = std::make_unique<P13_record_table>();
    std::memset(table.get(), 0, sizeof *table);
    // Marks the current end of the request log, so that since(from) yields just the requests made
    // by the call under test.
    const size_t from = sim_->requests().size();
    ASSERT_TRUE(proto_->readTableRecord(*table));
    EXPECT_EQ(table->entry[0].number, 5u);
    EXPECT_EQ(table->entry[2].number, 9u);
    EXPECT_EQ(table->entry[3].present, 0u);
    EXPECT_EQ(table->entry[9999].number, 3u);
    int present = 0;
    // A slot counts only when it has both a number and the present flag. Slots 0, 2 and 9999
    // qualify; slot 3 has a number but is not present, which gives 3.
    for (const P13_record_entry &e : table->entry) present += e.number && e.present;
    EXPECT_EQ(present, 3);
    // 120000 bytes in the instrument's chunks of 16384, each with the ordinary 1 s time-out.
    int chunks = 0;
    for (const auto &r : since(from)) {
        EXPECT_EQ(r.param, 1000);
        chunks += r.code == 8404;
    }
    // Seven full chunks carry 7 * 16384 = 114688 bytes and an eighth carries the remaining 5312.
    EXPECT_EQ(chunks, 8);

    // A read that fails part way leaves the caller's table as it was.
    edit([](orvsim::P13Sim &, orvsim::DeviceFiles &f) { f.fail_chunk_at = 4; });
    // Starts from zeroes so that a single entry copied from a partial transfer would show as a
    // nonzero number.
    auto cleared = std::make_unique<P13_record_table>();
    std::memset(cleared.get(), 0, sizeof *cleared);
    EXPECT_FALSE(proto_->readTableRecord(*cleared));
    EXPECT_EQ(cleared->entry[0].number, 0u);

    // A table that arrives short, or not at all, is a failed read, never an empty table.
    for (size_t held : {size_t(0), size_t(60000)}) {
        // The replacement reader returns true, so the instrument itself reports success and the
        // length is the one sign of trouble. The bytes are filled with 1 so that leaked data would
        // be visible in entry 0. held is captured by value because the stored reader outlives this
        // callback.
        edit([held](orvsim::P13Sim &, orvsim::DeviceFiles &f) {
            f.readers["log/info"] = [held](orvsim::Instrument &, uint32_t, uint32_t, orvsim::Bytes &out) {
                out.assign(held, 1);
                return true;
            };
        });
        EXPECT_FALSE(proto_->readTableRecord(*cleared)) << held;
        EXPECT_EQ(cleared->entry[0].number, 0u) << held;
    }
}

TEST_F(P13Test, ConcentrationTablesByNumber)
{
    P13_conc_lut lut;
    const Bytes image = pattern(116, 5);
    std::memcpy(&lut, image.data(), sizeof lut);
    ASSERT_TRUE(proto_->setConcLut(&lut, 3));
    orvsim::DeviceFiles::Commit c = lastCommit();
    EXPECT_EQ(c.name, "log/conc_lut");
    // The table number travels as the first commit argument; the second stays 0 here, whereas a
    // template commit puts its length there.
    EXPECT_EQ(c.a, 3u);
    EXPECT_EQ(c.b, 0u);
    EXPECT_EQ(c.data, image);

    P13_conc_lut back;
    std::memset(&back, 0, sizeof back);
    const size_t from = sim_->requests().size();
    ASSERT_TRUE(proto_->getConcLut(&back, 3));
    EXPECT_EQ(std::memcmp(&back, &lut, sizeof lut), 0);
    auto rq = since(from);
    ASSERT_FALSE(rq.empty());
    // Arguments are little-endian 32-bit values, and the first one sits at byte 28 of the opening
    // request's payload.
    EXPECT_EQ(orvsim::le::get32(rq[0].payload, 28), 3u);  // the table number as the first argument
    EXPECT_EQ(rq[0].param, 2000);

    // A table the instrument does not have, or one that arrives short, changes nothing.
    P13_conc_lut untouched = lut;
    EXPECT_FALSE(proto_->getConcLut(&untouched, 5));
    // Stores 100 bytes where a full table has 116, so the table exists but cannot fill the
    // structure.
    edit([](orvsim::P13Sim &s, orvsim::DeviceFiles &) { s.conc_lut[6] = Bytes(100, 1); });
    EXPECT_FALSE(proto_->getConcLut(&untouched, 6));
    EXPECT_EQ(std::memcmp(&untouched, &lut, sizeof lut), 0);
}

TEST_F(P13Test, ParametersKeepTheirOffsets)
{
    P13_params p;
    // Zeroing the whole structure gives the fields not set below known values, which the byte
    // comparison after the round trip depends on.
    std::memset(&p, 0, sizeof p);
    p.DemagCorr = 1;
    p.conc_lut[1] = 4;
    p.IpSampleLength = 2.5f;
    p.GpsDiscrete3F = 6;
    p.susc_nominal_count = 2;
    p.CondNominal[9] = 7.5f;
    p.cond_nominal_count = 3;
    p.SuscNominal[0] = 1.25f;
    p.reserved4[10] = 0x5A;  // carried unchanged
    ASSERT_TRUE(proto_->setParams(p));
    edit([](orvsim::P13Sim &s, orvsim::DeviceFiles &) {
        // The checks below index into this buffer, so a wrong size must stop here. Inside a lambda
        // ASSERT_EQ leaves only the lambda; the test body carries on after it.
        ASSERT_EQ(s.params.size(), 252u);
        EXPECT_EQ(orvsim::le::get32(s.params, 0), 1u);
        EXPECT_EQ(orvsim::le::get32(s.params, 44), 4u);
        EXPECT_EQ(orvsim::le::getF32(s.params, 72), 2.5f);
        EXPECT_EQ(orvsim::le::get32(s.params, 112), 6u);
        EXPECT_EQ(orvsim::le::get32(s.params, 164), 2u);
        // CondNominal starts at byte 168 and its elements are 4 bytes wide, so element 9 lies at
        // 168 + 9 * 4 = 204, directly before the count at 208.
        EXPECT_EQ(orvsim::le::getF32(s.params, 168 + 36), 7.5f);
        EXPECT_EQ(orvsim::le::get32(s.params, 208), 3u);
        EXPECT_EQ(orvsim::le::getF32(s.params, 212), 1.25f);
        EXPECT_EQ(s.params[126], 0x5A);
    });
    P13_params back;
    ASSERT_TRUE(proto_->getParams(back));
    EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);

    // 8201 is the command getParams sends. Its shortened reply must make the call fail without
    // copying the part that did arrive.
    sim_->addFault({orvsim::FaultKind::Short, 1, 8201, 200});
    P13_params untouched = p;
    EXPECT_FALSE(proto_->getParams(untouched));
    EXPECT_EQ(std::memcmp(&untouched, &p, sizeof p), 0);
}

TEST_F(P13Test, TheHeadAnswersWithItsStatusByte)
{
    Bytes info = pattern(18, 2);
    edit([&](orvsim::P13Sim &s, orvsim::DeviceFiles &) { s.head_info = info; });
    P13_head_info h;
    // Starts at a value the head does not report here, so the 0 checked below must have been
    // written by the call.
    int status = -1;
    ASSERT_TRUE(proto_->getHeadInfo(&h, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::memcmp(&h, info.data(), 18), 0);

    edit([](orvsim::P13Sim &s, orvsim::DeviceFiles &) { s.head_status = 7; });
    P13_head_info untouched = h;
    // The call fails, yet status is still filled in: the caller learns the head's reason from it
    // while the structure keeps its earlier contents.
    EXPECT_FALSE(proto_->getHeadInfo(&untouched, &status));
    EXPECT_EQ(status, 7);  // no head connected
    EXPECT_EQ(std::memcmp(&untouched, &h, sizeof h), 0);

    // Head calibrations by index.
    P13_head_calib calib;
    Bytes c = pattern(396, 9);
    std::memcpy(&calib, c.data(), sizeof calib);
    ASSERT_TRUE(proto_->setHeadParams(&calib, 2));
    P13_head_calib back;
    ASSERT_TRUE(proto_->getHeadParams(&back, 2));
    EXPECT_EQ(std::memcmp(&back, &calib, sizeof calib), 0);
    // Only index 2 has been written, so asking for index 1 must fail rather than return the
    // neighbouring calibration.
    EXPECT_FALSE(proto_->getHeadParams(&back, 1));
}

TEST_F(P13Test, TheMemoryCardImage)
{
    Bytes img = pattern(512 * 6, 1);
    edit([&](orvsim::P13Sim &s, orvsim::DeviceFiles &) { s.sd_image = img; });
    unsigned sectors = 0;
    ASSERT_TRUE(proto_->getSdRawSectors(&sectors));
    EXPECT_EQ(sectors, 6u);
    std::vector<char> buf(3 * 512);
    unsigned bytes = 0;
    // The first two arguments are the start sector and the sector count. Sectors 2 to 4 cover
    // image bytes 1024 to 2559, and the size comes back in bytes, 1536, not in sectors.
    ASSERT_TRUE(proto_->getSdRawData(2, 3, buf.data(), &bytes));
    EXPECT_EQ(bytes, 3u * 512);
    EXPECT_EQ(std::memcmp(buf.data(), img.data() + 1024, buf.size()), 0);

    // A size that cannot be read is a failure, not an empty card.
    edit([](orvsim::P13Sim &s, orvsim::DeviceFiles &) { s.sd_info_fails = true; });
    // A marker value: finding 99 afterwards shows that the failed call did not write its output.
    sectors = 99;
    EXPECT_FALSE(proto_->getSdRawSectors(&sectors));
    EXPECT_EQ(sectors, 99u);
    // The free function reports failure as a nonzero code, the reverse of the protocol method's
    // bool.
    EXPECT_NE(P13_Get_SD_Raw_Sectors(dev_->connId(), &sectors), 0);
}

TEST_F(P13Test, TemplatesAndTheMemoryCardFileSystem)
{
    Bytes tpl = pattern(300, 4);
    ASSERT_TRUE(proto_->setIpWindows(reinterpret_cast<char *>(tpl.data()), 300, 4));
    orvsim::DeviceFiles::Commit c = lastCommit();
    EXPECT_EQ(c.a, 4u);
    EXPECT_EQ(c.b, 300u);
    unsigned size = 0;
    // The template stored under index 4 is found by this path, which ties the numbered write to
    // the file name used for the length query. The name is a writable array because a string
    // literal does not convert to char *.
    char name[] = "1:ip_win/win4.dat";
    ASSERT_TRUE(proto_->getIpWindowsLen(name, &size));
    EXPECT_EQ(size, 300u);
    std::vector<char> back(300);
    ASSERT_TRUE(proto_->getIpWindows(back.data(), 300, 4));
    EXPECT_EQ(std::memcmp(back.data(), tpl.data(), 300), 0);

    // The upload's file system: directory, empty file, appended blocks, delete.
    Bytes block = pattern(128, 8);
    const size_t from = sim_->requests().size();
    // The second argument selects the operation: 1 makes a directory, 2 an empty file, 3 appends a
    // block and 4 deletes. Operations without data pass a null pointer and length 0.
    ASSERT_TRUE(proto_->writeFile("2:/notes", 1, nullptr, 0));
    auto rq = since(from);
    ASSERT_EQ(rq.size(), 2u);  // buffer information and the commit only
    ASSERT_TRUE(proto_->writeFile("2:/notes/n1.wav", 2, nullptr, 0));
    ASSERT_TRUE(proto_->writeFile("2:/notes/n1.wav", 3, block.data(), 128));
    // Sending the same block twice tells appending from overwriting: the file must end at 256
    // bytes, not 128.
    ASSERT_TRUE(proto_->writeFile("2:/notes/n1.wav", 3, block.data(), 128));
    edit([&](orvsim::P13Sim &s, orvsim::DeviceFiles &f) {
        EXPECT_EQ(s.dirs.count("2:/notes"), 1u);
        EXPECT_EQ(f.files["2:/notes/n1.wav"].size(), 256u);
    });
    // The commit carries the length of the block just sent, not the file's total of 256.
    EXPECT_EQ(lastCommit().b, 128u);
    ASSERT_TRUE(proto_->writeFile("2:/notes/n1.wav", 4, nullptr, 0));
    EXPECT_FALSE(proto_->writeFile("2:/notes/n1.wav", 4, nullptr, 0));  // gone already
}

TEST_F(P13Test, MeasurementFilesReadByOffset)
{
    Bytes file = pattern(5000, 3);
    edit([&](orvsim::P13Sim &, orvsim::DeviceFiles &f) { f.files["2:/meas/meas0001.dat"] = file; });
    char name[] = "2:/meas/meas0001.dat";
    int size = -1;
    ASSERT_TRUE(proto_->getMeasFileInfo(name, 77, size));
    EXPECT_EQ(size, 5000);
    std::vector<char> buf(10000);
    int read = -1;
    // The buffer has room for 10000 bytes, but reading from offset 1000 of a 5000-byte file leaves
    // 4000. A short read at the end of the file is a success, and read tells how much of the
    // buffer is valid.
    ASSERT_TRUE(proto_->readMeasFile(name, buf.data(), 10000, 1000, 0, read));
    EXPECT_EQ(read, 4000);
    EXPECT_EQ(std::memcmp(buf.data(), file.data() + 1000, 4000), 0);

    char missing[] = "2:/meas/meas0002.dat";
    EXPECT_FALSE(proto_->getMeasFileInfo(missing, 0, size));
    // A missing file sets the size to 0, unlike getSdRawSectors, which leaves its output alone on
    // failure.
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(proto_->readMeasFile(missing, buf.data(), 100, 0, 0, read));
    EXPECT_EQ(read, 0);
}

TEST_F(P13Test, RequestBytes)
{
    P13_params params;
    std::memset(&params, 0x11, sizeof params);
    P13_head_info head;
    std::memset(&head, 0x22, sizeof head);
    P13_status status;
    P13_gps_scanner_data gps;
    int st = 0;
    // One call with the exact request it must produce: command code, time-out in milliseconds and
    // payload bytes.
    struct Case {
        const char *what;
        std::function<bool()> call;
        uint16_t code, timeout;
        Bytes payload;
    };
    // The lambdas capture the locals above by reference and run in order. The getters overwrite
    // params and head with the instrument's reply, so the setters refill them just before sending.
    // Integers go out low byte first: 0x01020304 becomes 4, 3, 2, 1, and 1000, which is 0x03E8,
    // becomes E8 03 00 00.
    const std::vector<Case> cases = {
        {"getParams", [&] { return proto_->getParams(params); }, 8201, 1000, {}},
        {"setParams", [&] { std::memset(&params, 0x11, sizeof params); return proto_->setParams(params); }, 8202, 3000, Bytes(252, 0x11)},
        {"getStatus", [&] { return proto_->getStatus(status); }, 8203, 1000, {}},
        {"deleteRecord", [&] { return proto_->deleteRecord(0x01020304); }, 8206, 3000, {4, 3, 2, 1}},
        {"getHeadInfo", [&] { return proto_->getHeadInfo(&head, &st); }, 8520, 1000, {}},
        {"setHeadInfo", [&] { std::memset(&head, 0x22, sizeof head); return proto_->setHeadInfo(&head, &st); }, 8521, 1000,
         Bytes(18, 0x22)},
        {"getGpsScanner", [&] { return proto_->getGpsScanner(&gps); }, 8540, 1000, {}},
        {"recreateDataPartition", [&] { return proto_->recreateDataPartition(); }, 8535, 20000, {}},
        {"resetTableRecord", [&] { return proto_->resetTableRecord(1000); }, 8545, 5000, {0xE8, 0x03, 0, 0}},
    };
    for (const Case &c : cases) {
        const size_t from = sim_->requests().size();
        EXPECT_TRUE(c.call()) << c.what;
        auto rq = since(from);
        // Each of these calls must cost exactly one request. The assertion also guards the rq[0]
        // accesses that follow.
        ASSERT_EQ(rq.size(), 1u) << c.what;
        EXPECT_EQ(rq[0].code, c.code) << c.what;
        EXPECT_EQ(rq[0].param, c.timeout) << c.what;
        EXPECT_EQ(rq[0].payload, c.payload) << c.what;
    }
    // Checks that the instrument acted on the arguments, not merely that the bytes matched: the
    // first record number, the deleted record and a single partition rebuild.
    edit([](orvsim::P13Sim &s, orvsim::DeviceFiles &) {
        EXPECT_EQ(s.first_id, 1000u);
        EXPECT_EQ(s.deleted, (std::vector<uint32_t>{0x01020304}));
        EXPECT_EQ(s.recreated, 1);
    });

    QVariant any = QVariant::fromValue(3);
    EXPECT_FALSE(proto_->receiveData(any));
    EXPECT_EQ(proto_->type(), 13);
}

} // namespace
