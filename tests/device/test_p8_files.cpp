// Device-file transfer end to end: the command set and P8Protocol through the link
// library over TCP to the simulator's device files.
#include "device/p8_comm.h"
#include "device/p8_protocol.h"
#include "device/pxx_device.h"
#include "tests/device/device_fixture.h"
#include "tests/sim/sim.h"
#include "tests/sim/sim_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using devicetest::connectDevice;
using orvsim::Bytes;

namespace {

// Moves files to and from the simulator through the P8_ functions and P8Protocol, then checks the
// result from both ends. A test sets contents, limits or failures through files(), runs the
// transfer, and reads back the simulator's request log, commits and stored files. A read is an
// opening operation followed by chunks; a write asks for buffer information, sends chunks and ends
// with a commit, which is what changes the stored file. The request log covers the whole test, so
// counts and chunk positions add up over successive transfers.
Bytes pattern(size_t n, uint8_t seed = 1)
{
    Bytes b(n);
    // The i >> 8 term keeps the bytes from repeating every 256. With seed 1, byte 0 is 1 but byte
    // 4096 is 17, so a chunk stored at the wrong multiple of 256 shows up in a comparison.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 31 + seed + (i >> 8));
    return b;
}

// The first two 32-bit words of a chunk request's payload.
struct Chunk {
    uint32_t offset, length;
};

class DeviceFilesTest : public devicetest::ProtocolTest<P8Protocol, 72> {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base set-up merely returns from that function. The wrapper ends
        // this one too, before dev_ is used.
        ASSERT_NO_FATAL_FAILURE(ProtocolTest::SetUp());
        conn_ = dev_->connId();
    }
    // Runs fn on the simulator's file state inside withInstrument. file() and commits() copy their
    // results out, so the tests hold no references into that state.
    void files(const std::function<void(orvsim::DeviceFiles &)> &fn)
    {
        sim_->withInstrument([&](orvsim::Instrument &in) { fn(orvsim::deviceFiles(in)); });
    }
    Bytes file(const std::string &name)
    {
        Bytes b;
        // A missing name yields DE AD, so an absent file cannot be taken for an empty one.
        files([&](orvsim::DeviceFiles &f) { b = f.files.count(name) ? f.files[name] : Bytes{0xDE, 0xAD}; });
        return b;
    }
    std::vector<orvsim::DeviceFiles::Commit> commits()
    {
        std::vector<orvsim::DeviceFiles::Commit> c;
        files([&](orvsim::DeviceFiles &f) { c = f.commits; });
        return c;
    }
    // Entries come in the order of the request log and include those of earlier transfers in the
    // same test.
    std::vector<Chunk> chunks(int code)
    {
        std::vector<Chunk> c;
        for (const auto &r : sim_->requests())
            if (r.code == code) c.push_back({orvsim::le::get32(r.payload, 0), orvsim::le::get32(r.payload, 4)});
        return c;
    }
    std::vector<uint32_t> fileOps()
    {
        std::vector<uint32_t> ops;
        for (const auto &r : sim_->requests())
            if (r.code == P8_CMD_FILE_OP) ops.push_back(orvsim::le::get32(r.payload, 0));
        return ops;
    }
    int count(int code) { return sim_->requestCount(code); }

    int conn_ = -1;
};

TEST_F(DeviceFilesTest, AFileLargerThanOneChunkReadsInChunksOfTheSmallerLimit)
{
    const Bytes data = pattern(10000);
    files([&](orvsim::DeviceFiles &f) {
        f.files["log/big"] = data;
        // The instrument's 4096 is below the 65535 the caller passes, so 10000 bytes go as 4096,
        // 4096 and 1808.
        f.read_chunk = 4096;
    });
    // The buffer is larger than the file, so n must report the file's 10000 bytes and not the
    // 12000 offered.
    Bytes got(12000, 0);
    unsigned n = 0;
    ASSERT_EQ(P8_file_read(conn_, "log/big", got.data(), unsigned(got.size()), 0, 0, 65535, &n, 1000, 1), 0);
    EXPECT_EQ(n, 10000u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 10000), data);
    std::vector<Chunk> c = chunks(P8_CMD_READ_CHUNK);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].offset, 0u);
    EXPECT_EQ(c[1].offset, 4096u);
    EXPECT_EQ(c[2].offset, 8192u);
    EXPECT_EQ(c[2].length, 10000u - 8192u);

    // The caller's limit wins when it is the smaller one; a shorter buffer reads less.
    Bytes part(2500, 0);
    // Now the caller's 1000 is below the instrument's 4096, and the buffer ends the read after
    // 1000, 1000 and 500 bytes.
    EXPECT_TRUE(proto_->fileRead("log/big", part.data(), unsigned(part.size()), 0, 0, 12345, 1000));
    EXPECT_EQ(part, Bytes(data.begin(), data.begin() + 2500));
    c = chunks(P8_CMD_READ_CHUNK);
    // The three chunks of the first read are still in the log, so this read's are at indexes 3 to
    // 5.
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[3].length, 1000u);
    EXPECT_EQ(c[5].offset, 2000u);
    EXPECT_EQ(c[5].length, 500u);
}

TEST_F(DeviceFilesTest, AFileLargerThanOneChunkWritesWholeAndCommitsWithItsArguments)
{
    const Bytes data = pattern(10000, 7);
    files([](orvsim::DeviceFiles &f) { f.write_chunk = 4096; });
    EXPECT_TRUE(proto_->fileWrite("etc/lut", data.data(), unsigned(data.size()), 512, 10000, 65535));
    // The buffer information has to come first, because the capacity and chunk size it reports
    // govern what follows.
    EXPECT_EQ(fileOps(), (std::vector<uint32_t>{P8_OP_BUFFER_INFO, P8_OP_COMMIT}));
    std::vector<Chunk> c = chunks(P8_CMD_WRITE_CHUNK);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1].offset, 4096u);
    EXPECT_EQ(c[2].length, 10000u - 8192u);
    auto cm = commits();
    ASSERT_EQ(cm.size(), 1u);
    EXPECT_EQ(cm[0].name, "etc/lut");
    // The two numbers given to fileWrite reach the commit unchanged and in the same order.
    EXPECT_EQ(cm[0].a, 512u);
    EXPECT_EQ(cm[0].b, 10000u);
    EXPECT_EQ(cm[0].data, data);
    for (const auto &r : sim_->requests())
        if (r.code >= P8_CMD_FILE_OP && r.code <= P8_CMD_READ_CHUNK) {
            EXPECT_EQ(r.param, 1000) << r.code;
        }
}

TEST_F(DeviceFilesTest, AWriteLargerThanTheBufferIsRefusedAndNothingIsStored)
{
    files([](orvsim::DeviceFiles &f) {
        f.capacity = 5000;
        f.files["etc/params"] = Bytes{1, 2, 3};
    });
    // One byte more than the capacity of 5000, so the refusal is tested right at its limit.
    const Bytes data = pattern(5001);
    EXPECT_EQ(P8_file_write(conn_, "etc/params", data.data(), unsigned(data.size()), 0, 0, 65535, nullptr, 1000, 1),
              P8_RESULT_TOO_LARGE);
    EXPECT_FALSE(proto_->fileWrite("etc/params", data.data(), unsigned(data.size()), 0, 0, 65535));
    EXPECT_EQ(count(P8_CMD_WRITE_CHUNK), 0);
    // Two attempts, one through each layer, each stop after asking for the buffer information;
    // neither reaches a commit.
    EXPECT_EQ(fileOps(), (std::vector<uint32_t>{P8_OP_BUFFER_INFO, P8_OP_BUFFER_INFO}));
    EXPECT_EQ(file("etc/params"), (Bytes{1, 2, 3}));

    // Exactly the capacity fits.
    EXPECT_TRUE(proto_->fileWrite("etc/params", data.data(), 5000, 0, 0, 65535));
    EXPECT_EQ(file("etc/params"), Bytes(data.begin(), data.begin() + 5000));
}

TEST_F(DeviceFilesTest, AChunkFailingMidTransferEndsItWithoutACommit)
{
    const Bytes data = pattern(9000);
    files([&](orvsim::DeviceFiles &f) {
        f.files["log/big"] = data;
        f.files["etc/params"] = Bytes{9, 9};
        f.read_chunk = f.write_chunk = 2000;
        // Chunks are counted from 0, so the third one fails, after 4000 bytes have already
        // arrived.
        f.fail_chunk_at = 2;
    });
    Bytes got(9000, 0);
    // The odd starting value shows that the 0 below is written by the function: a failed read
    // reports no bytes, even though two chunks came through.
    unsigned n = 1234;
    EXPECT_EQ(P8_file_read(conn_, "log/big", got.data(), 9000, 0, 0, 65535, &n, 1000, 1), P8_RESULT_CHUNK_FAILED);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(count(P8_CMD_READ_CHUNK), 3);  // nothing after the failed one

    files([](orvsim::DeviceFiles &f) { f.fail_chunk_at = 1; });
    EXPECT_EQ(P8_file_write(conn_, "etc/params", data.data(), 9000, 0, 0, 65535, nullptr, 1000, 1),
              P8_RESULT_CHUNK_FAILED);
    EXPECT_EQ(count(P8_CMD_WRITE_CHUNK), 2);
    EXPECT_TRUE(commits().empty());
    // The first write chunk was accepted, yet the stored file is unchanged because no commit
    // followed.
    EXPECT_EQ(file("etc/params"), (Bytes{9, 9}));

    // A refused operation request ends a transfer before any chunk.
    sim_->addFault({orvsim::FaultKind::Refuse, 1, P8_CMD_FILE_OP, 0});
    EXPECT_EQ(P8_file_write(conn_, "etc/params", data.data(), 10, 0, 0, 65535, nullptr, 1000, 1), P8_RESULT_OP_FAILED);
    // Still the two chunks of the earlier write, so the refused operation added none.
    EXPECT_EQ(count(P8_CMD_WRITE_CHUNK), 2);
    // A missing file gives the same result as a refused operation; the code alone does not tell
    // them apart.
    EXPECT_EQ(P8_file_read(conn_, "no/such", got.data(), 10, 0, 0, 65535, &n, 1000, 1), P8_RESULT_OP_FAILED);
    EXPECT_FALSE(proto_->fileRead("no/such", got.data(), 10, 0, 0, 0, 65535));
}

TEST_F(DeviceFilesTest, AnEmptyFileReadsAndWritesWithoutChunks)
{
    files([](orvsim::DeviceFiles &f) { f.files["run/empty"] = Bytes(); });
    uint8_t buf[16];
    unsigned n = 99;
    EXPECT_EQ(P8_file_read(conn_, "run/empty", buf, sizeof buf, 0, 0, 65535, &n, 1000, 1), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(count(P8_CMD_READ_CHUNK), 0);

    // A null data pointer is accepted with size 0, since no chunk is built from it.
    EXPECT_TRUE(proto_->fileWrite("run/new", nullptr, 0, 0, 0, 65535));
    EXPECT_EQ(count(P8_CMD_WRITE_CHUNK), 0);
    // An empty read needs just the opening. An empty write still sends its commit, and that is
    // what creates the file.
    EXPECT_EQ(fileOps(), (std::vector<uint32_t>{P8_OP_OPEN_READ, P8_OP_BUFFER_INFO, P8_OP_COMMIT}));
    EXPECT_EQ(file("run/new"), Bytes());
}

TEST_F(DeviceFilesTest, ShortDeliveriesMoveTheOffsetByWhatTheInstrumentCounted)
{
    const Bytes data = pattern(5000, 3);
    files([&](orvsim::DeviceFiles &f) {
        f.files["log/big"] = data;
        // Each request is answered with at most 1500 bytes, so the offsets run 0, 1500, 3000, 4500
        // and the last request asks for the remaining 500.
        f.short_read = 1500;
        f.short_write = 700;
    });
    Bytes got(5000, 0);
    ASSERT_TRUE(proto_->fileRead("log/big", got.data(), 5000, 0, 0, 0, 65535));
    EXPECT_EQ(got, data);
    std::vector<Chunk> c = chunks(P8_CMD_READ_CHUNK);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[1].offset, 1500u);
    EXPECT_EQ(c[3].offset, 4500u);
    EXPECT_EQ(c[3].length, 500u);

    ASSERT_TRUE(proto_->fileWrite("log/copy", data.data(), 5000, 0, 0, 65535));
    c = chunks(P8_CMD_WRITE_CHUNK);
    // At 700 bytes taken per chunk, seven chunks cover 4900 and an eighth carries the last 100. If
    // the offset moved by the length offered instead, the bytes not taken would be missing from
    // the file.
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[1].offset, 700u);
    EXPECT_EQ(c[7].offset, 4900u);
    EXPECT_EQ(file("log/copy"), data);
}

TEST_F(DeviceFilesTest, CountsFromTheInstrumentAreCheckedAgainstWhatArrived)
{
    files([](orvsim::DeviceFiles &f) { f.files["log/big"] = pattern(3000); });
    // A chunk answered with a count of 0 ends the read instead of looping.
    sim_->setHandler(P8_CMD_READ_CHUNK, [](orvsim::Instrument &, const orvsim::Request &) {
        // param is the count the instrument claims. Here 100 bytes come with a claim of 0, so the
        // offset could not advance.
        orvsim::Reply r = orvsim::Reply::ok(Bytes(100, 1));
        r.param = 0;
        return r;
    });
    Bytes got(3000, 0);
    EXPECT_EQ(P8_file_read(conn_, "log/big", got.data(), 3000, 0, 0, 65535, nullptr, 1000, 1),
              P8_RESULT_CHUNK_FAILED);
    EXPECT_EQ(count(P8_CMD_READ_CHUNK), 1);

    // A count above the bytes that came counts only what came.
    sim_->setHandler(P8_CMD_READ_CHUNK, [](orvsim::Instrument &, const orvsim::Request &q) {
        // Ten bytes come with a claim of 2000. Each byte holds the requested offset divided by 10,
        // so the buffer shows which request filled it.
        orvsim::Reply r = orvsim::Reply::ok(Bytes(10, uint8_t(orvsim::le::get32(q.payload, 0) / 10)));
        r.param = 2000;
        return r;
    });
    unsigned n = 0;
    // Thirty bytes take three requests, at offsets 0, 10 and 20, giving the values 0, 1 and 2.
    // Believing the 2000 would end the read after the first ten bytes.
    ASSERT_EQ(P8_file_read(conn_, "log/big", got.data(), 30, 0, 0, 65535, &n, 1000, 1), 0);
    EXPECT_EQ(n, 30u);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[10], 1);
    EXPECT_EQ(got[29], 2);

    // A write chunk answered with a count of 0 ends the write.
    sim_->setHandler(P8_CMD_WRITE_CHUNK, [](orvsim::Instrument &, const orvsim::Request &) {
        return orvsim::Reply::ok();
    });
    EXPECT_EQ(P8_file_write(conn_, "log/x", got.data(), 30, 0, 0, 65535, nullptr, 1000, 1), P8_RESULT_CHUNK_FAILED);
    EXPECT_TRUE(commits().empty());
}

TEST_F(DeviceFilesTest, NamesAreCutTo21BytesWithoutATerminator)
{
    const std::string exact = "abcdefghijklmnopqrstu";  // 21
    files([&](orvsim::DeviceFiles &f) { f.files[exact] = Bytes{5}; });
    uint8_t b = 0;
    // The name passed has 26 characters. The read succeeds because the first 21 match the stored
    // file.
    EXPECT_TRUE(proto_->fileRead(QString::fromStdString(exact + "vwxyz"), &b, 1, 0, 0, 0, 65535));
    EXPECT_EQ(b, 5);
    orvsim::Request open;
    for (const auto &r : sim_->requests())
        if (r.code == P8_CMD_FILE_OP) open = r;
    ASSERT_EQ(open.payload.size(), 44u);
    // The name follows the 4-byte operation word and fills bytes 4 to 24, so byte 25 is already
    // past it.
    EXPECT_EQ(std::string(open.payload.begin() + 4, open.payload.begin() + 25), exact);
    EXPECT_EQ(open.payload[25], 0);
}

TEST_F(DeviceFilesTest, ACommitThatTheInstrumentRejectsIsNotAWrite)
{
    files([](orvsim::DeviceFiles &f) { f.commit_result = 3; });
    const Bytes data = pattern(10);
    uint32_t result = 0;
    // The function returns 0 because the exchange itself went through; the instrument's verdict of
    // 3 comes in result. A caller has to check both, while fileWrite folds them into a single
    // false.
    EXPECT_EQ(P8_file_write(conn_, "etc/params", data.data(), 10, 0, 0, 65535, &result, 1000, 1), 0);
    EXPECT_EQ(result, 3u);
    EXPECT_FALSE(proto_->fileWrite("etc/params", data.data(), 10, 0, 0, 65535));
}

TEST_F(DeviceFilesTest, InformationRequests)
{
    files([](orvsim::DeviceFiles &f) {
        f.files["log/big"] = pattern(777);
        f.capacity = 12345;
        f.second = 67;
        f.status_state = 88;
        f.status_value = 4;
    });
    uint32_t size = 0, cap = 0, second = 0;
    EXPECT_EQ(P8_file_info(conn_, "log/big", &size), 0);
    EXPECT_EQ(size, 777u);
    EXPECT_EQ(P8_file_info(conn_, "no/such", &size), -1);
    // The failed request clears size, so the 777 from the call before is not left to be mistaken
    // for an answer.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(P8_data_buff_info(conn_, &cap, &second), 0);
    EXPECT_EQ(cap, 12345u);
    EXPECT_EQ(second, 67u);
    // The status comes back with the code of the status event, which the bound
    // protocol hooks: its frames are events, and answer no request (the status
    // reaches the program as an event, as it normally does).
    P8_status_info info{};
    EXPECT_EQ(P8_get_status_info(conn_, &info, 1), 255);
    EXPECT_EQ(info.state, 0u);
    EXPECT_EQ(P8_data_buff_info(conn_, &cap, &second), 0) << "the line goes on";
    P8_status_info decoded{};
    // Two 32-bit words, low byte first: the value 4 and then the state 88.
    const uint8_t record[8] = {4, 0, 0, 0, 88, 0, 0, 0};
    EXPECT_EQ(P8_decode_status_info(record, 8, &decoded), 0);
    EXPECT_EQ(decoded.state, 88u);
    EXPECT_EQ(decoded.value, 4u);
    // Four bytes hold the value but not the state, so they are rejected as a whole.
    EXPECT_NE(P8_decode_status_info(record, 4, &decoded), 0) << "cut short";

    // A file reply cut short is no answer.
    sim_->addFault({orvsim::FaultKind::Short, 1, P8_CMD_FILE_OP, 20});
    EXPECT_EQ(P8_file_info(conn_, "log/big", &size), -1);
}

} // namespace
