// The stored-record transfer of P12 (txBuffDownload, deleteRecord) against the
// simulator's record store: whole records of every size, and every fault mid-transfer
// ending in a failure with nothing reported as downloaded.
#include "protocols/p12_protocol.h"
#include "tests/link/log_capture.h"
#include "tests/protocols/hh_fixture.h"

#include <gtest/gtest.h>

using namespace hhtest;

namespace {

// Adds nothing to the device fixture. The tests share the helpers below, which take the protocol
// or instrument to use, and keep no state between them.
class P12Transfer : public devicetest::DeviceTest {};

// What one transfer returned. The numbers start at -7, a value no transfer is expected to report,
// so a counter that was set to 0 can be told from one that was never written. data() treats a
// negative byte count as 0, which keeps the iterator range valid.
struct Download {
    bool ok = false;
    int items = -7, counter2 = -7, counter3 = -7, bytes = -7;
    std::vector<char> buf;
    Bytes data() const { return Bytes(buf.begin(), buf.begin() + std::max(bytes, 0)); }
};

// Runs one transfer into a buffer 16 bytes longer than the capacity it announces. A caller can
// then check buf[capacity], which still holds the fill unless the transfer wrote too far. The two
// zeros are the last two request options, which these tests leave unused here.
Download download(P12Protocol &p, int kind, unsigned option, int id, int count, int capacity)
{
    Download d;
    d.buf.assign(size_t(capacity) + 16, char(0xEE));  // room past the capacity shows any overrun
    d.ok = p.txBuffDownload(kind, option, id, count, 0, 0, &d.items, &d.counter2, &d.counter3, d.buf.data(),
                            capacity, &d.bytes);
    return d;
}

// Reads the offset from the first four bytes of each chunk request. The request log covers the
// whole life of the instrument, so callers note its size before a transfer and pass it as from to
// see only that transfer's chunks.
std::vector<uint32_t> chunkOffsets(Instrument<P12Protocol> &hz8, size_t from)
{
    std::vector<uint32_t> out;
    auto all = hz8.requests(8412);
    for (size_t i = from; i < all.size(); ++i) out.push_back(orvsim::getU32(all[i].payload, 0));
    return out;
}

TEST_F(P12Transfer, ListsAndRecordsDownloadWhole)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    // The sizes lie around the chunk limit of 8170 bytes: well below, exactly at, one over, and
    // far beyond. 100000 bytes take 12 full chunks and a last one of 1960.
    const Bytes small = pattern(100, 1), oneChunk = pattern(8170, 2), overOne = pattern(8171, 3),
                many = pattern(100000, 4);
    hz8.edit([&](orvsim::HandheldState &h) {
        // A list is downloaded as kind 1 with the list's number as the id, whereas a record is
        // found by its own kind and id. That is why list 2 and records {2, 7} to {2, 15} are set
        // up separately.
        h.store.lists[2] = {7, 9, 11, 13, 15};
        h.store.lists[1] = {};
        h.store.records[{2, 7}] = small;
        h.store.records[{2, 9}] = oneChunk;
        h.store.records[{2, 11}] = overOne;
        h.store.records[{2, 13}] = many;
        h.store.records[{2, 15}] = {};
    });

    // The ids of a list.
    Download ids = download(*hz8.protocol, 1, 0, 2, 10000, 40000);
    ASSERT_TRUE(ids.ok);
    EXPECT_EQ(ids.items, 5);
    // Five ids of four bytes each. The capacity of 40000 likewise matches the 10000 ids asked for.
    EXPECT_EQ(ids.bytes, 20);
    EXPECT_EQ(ids.data(), orvsim::le32s({7, 9, 11, 13, 15}));
    EXPECT_EQ(ids.counter2, 20);  // the simulator reports the data size there
    EXPECT_EQ(ids.buf[40000], char(0xEE));

    // An empty list: true with no bytes, after one empty chunk.
    size_t before = hz8.requests(8412).size();
    Download none = download(*hz8.protocol, 1, 0, 1, 10000, 40000);
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.items, 0);
    EXPECT_EQ(none.bytes, 0);
    EXPECT_EQ(chunkOffsets(hz8, before), (std::vector<uint32_t>{0}));

    // Holds a pointer to the expected bytes, not a copy, so the vectors must outlive the table.
    // This is also why the empty record needs a named variable.
    struct Want {
        uint32_t id;
        const Bytes *data;
        std::vector<uint32_t> offsets;
    };
    const Bytes empty;
    // A transfer ends only at an empty chunk, so it asks once more at the offset where the data
    // stops. For 8171 bytes the requests go 0, 8170 for the single remaining byte, then 8171 for
    // the empty chunk. Even a full first chunk of 8170 is followed by another request.
    const std::vector<Want> wants = {
        {7, &small, {0, 100}},
        {9, &oneChunk, {0, 8170}},
        {11, &overOne, {0, 8170, 8171}},
        {15, &empty, {0}},
    };
    for (const Want &w : wants) {
        SCOPED_TRACE(w.id);
        before = hz8.requests(8412).size();
        // The capacity is exactly the record's size, so a record that just fits must be accepted,
        // including the empty one with a capacity of 0.
        Download d = download(*hz8.protocol, 2, 0, int(w.id), 1, int(w.data->size()));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.items, 1);
        EXPECT_EQ(d.bytes, int(w.data->size()));
        EXPECT_EQ(d.data(), *w.data);
        EXPECT_EQ(d.buf[w.data->size()], char(0xEE));
        EXPECT_EQ(chunkOffsets(hz8, before), w.offsets);
    }

    // A record of many chunks arrives whole.
    Download big = download(*hz8.protocol, 2, 0, 13, 1, 125000);
    ASSERT_TRUE(big.ok);
    EXPECT_EQ(big.data(), many);

    // Every chunk request carries the token of its transfer's info reply and the
    // time-outs are in the headers.
    auto state = hz8.state();
    auto infos = hz8.requests(8410), preps = hz8.requests(8411), chunks = hz8.requests(8412);
    // One token is handed out per info reply, so equal counts mean that each transfer began with
    // its own info request and none was answered twice.
    ASSERT_EQ(infos.size(), state.store.tokens_given.size());
    EXPECT_EQ(infos[0].param, 3000);
    EXPECT_EQ(preps[0].param, 20000);
    EXPECT_EQ(chunks[0].param, 3000);
    // The token sits in bytes 4 to 7 of a chunk request, between the offset and the option.
    // Comparing the last request with the last token shows that a token from an earlier transfer
    // is not used again.
    EXPECT_EQ(orvsim::getU32(chunks.back().payload, 4), state.store.tokens_given.back());
    EXPECT_EQ(state.store.completed, int(infos.size()));
}

// The instrument ends a record with the empty chunk before all of it came: the
// transfer moves what came and says so, for the readers of fixed records refuse it.
TEST_F(P12Transfer, AnEarlyEndChunkIsWarnedAbout)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    const Bytes record = pattern(20000, 5);
    hz8.edit([&](orvsim::HandheldState &h) {
        h.store.records[{11, 4}] = record;
    });
    // Each case pairs a fault with the bytes that arrive and the size announced in counter2. A
    // warning is due only when the announced size is not 0 and differs from what arrived.
    struct Case {
        const char *what;
        std::vector<orvsim::TxFaultAt> faults;
        int bytes, counter2;
        bool warned;
    } cases[] = {
        {"end chunk after the first chunk", {{orvsim::TxStep::Chunk, 1, orvsim::TxFault::EndEarly}}, 8170, 20000, true},
        {"end chunk at once", {{orvsim::TxStep::Chunk, 0, orvsim::TxFault::EndEarly}}, 0, 20000, true},
        {"whole record", {}, 20000, 20000, false},
        // An instrument that leaves the counter at 0 says nothing about the size.
        {"counter left at 0",
         {{orvsim::TxStep::Prepare, 0, orvsim::TxFault::Counter2, 0}, {orvsim::TxStep::Chunk, 1, orvsim::TxFault::EndEarly}},
         8170, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hz8.edit([&](orvsim::HandheldState &h) { h.store.faults = c.faults; });
        // Created inside the loop, so that each case looks at its own capture and a warning from
        // the case before cannot satisfy the check.
        linktest::LogCapture log;
        Download d = download(*hz8.protocol, 11, 0, 4, 1, 40000);
        // Success here does not promise a whole record: the second case returns true with 0 bytes.
        // Callers that need a fixed size have to compare the byte count themselves.
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.bytes, c.bytes);
        EXPECT_EQ(d.counter2, c.counter2);
        EXPECT_EQ(d.data(), Bytes(record.begin(), record.begin() + c.bytes));
        EXPECT_EQ(log.contains("P12", "Transfer of kind 11, id 4 ended after " + std::to_string(c.bytes) +
                                          " bytes, 20000 announced"),
                  c.warned)
            << log.joined();
        // The exact text alone would miss a warning with other numbers. Searching for the single
        // word makes the quiet cases fail on any such message.
        EXPECT_EQ(log.contains("announced"), c.warned) << log.joined();
    }
}

TEST_F(P12Transfer, RequestsCarryKindOptionIdCountAndOption)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    const Bytes screen = pattern(20000, 9);
    hz8.edit([&](orvsim::HandheldState &h) { h.store.records[{8, 0}] = screen; });
    Download d = download(*hz8.protocol, 8, 1, 0, 0, 160000);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.data(), screen);
    // Six 32-bit words, low byte first, then 44 zeros, which makes 68 bytes. The words are kind,
    // option, id, count and the last two options.
    EXPECT_EQ(hz8.last(8411).payload, cat({hex("08000000 01000000 00000000 00000000 00000000 00000000"), zeros(44)}));
    // The option is sent again with each chunk, in bytes 8 to 11, and not just in the prepare
    // step.
    for (const auto &c : hz8.requests(8412)) EXPECT_EQ(orvsim::getU32(c.payload, 8), 1u);

    char buf[8];
    int items = 0;
    // Six different values show that no two fields are swapped, and 0x0102 becoming 02 01 shows
    // the byte order. Null pointers for the two counters and the byte count must be accepted, as
    // not all callers want them.
    EXPECT_TRUE(hz8.protocol->txBuffDownload(1, 0, 0x0102, 0x0304, 5, 6, &items, nullptr, nullptr, buf, 8, nullptr));
    EXPECT_EQ(hz8.last(8411).payload,
              cat({hex("01000000 00000000 02010000 04030000 05000000 06000000"), zeros(44)}));
}

// One way for a transfer to fail and the trace it must leave. chunksSent shows that the transfer
// stopped at the fault instead of asking on, and countersCleared separates failures before the
// first chunk from later ones.
struct FaultCase {
    const char *what;
    std::vector<orvsim::TxFaultAt> faults;
    int capacity;          // for the 20000-byte record of three chunks
    int chunksSent;        // chunk requests made, the failing one included
    bool countersCleared;  // the info or the prepare step failed
    bool fullChunks = true;
};

TEST_F(P12Transfer, EveryFaultEndsInFailureWithNothingDownloaded)
{
    using orvsim::TxFault;
    using orvsim::TxStep;
    const int kRecord = 20000;  // chunks of 8170, 8170 and 3660 bytes, then the empty one
    // Fault positions count from 0, so a fault at chunk 1 means two requests were sent, and one at
    // the info or prepare step means none. The capacity case has no fault: 16340 bytes fit, and
    // the third chunk's 3660 would reach 20000 with room for only 19999, so it fails on the third
    // request.
    const std::vector<FaultCase> cases = {
        {"short chunk", {{TxStep::Chunk, 1, TxFault::Short, 8 + 100}}, kRecord, 2, false, false},
        {"chunk without its head", {{TxStep::Chunk, 1, TxFault::Short, 4}}, kRecord, 2, false},
        {"empty chunk reply", {{TxStep::Chunk, 1, TxFault::Empty}}, kRecord, 2, false},
        {"oversize chunk reply", {{TxStep::Chunk, 1, TxFault::Oversize, 1}}, kRecord, 2, false},
        {"chunk length above 8170", {{TxStep::Chunk, 1, TxFault::LongLength, 8171}}, kRecord, 2, false},
        {"chunk with a non-zero status", {{TxStep::Chunk, 2, TxFault::Status, 3}}, kRecord, 3, false},
        {"refused chunk", {{TxStep::Chunk, 1, TxFault::Refuse}}, kRecord, 2, false},
        {"wrong token", {{TxStep::Chunk, 1, TxFault::WrongToken}}, kRecord, 2, false},
        {"wrong offset", {{TxStep::Chunk, 1, TxFault::WrongOffset, 8}}, kRecord, 2, false},
        {"dropped line", {{TxStep::Chunk, 1, TxFault::Drop}}, kRecord, 2, false},
        {"data beyond the capacity", {}, kRecord - 1, 3, false},
        {"info refused", {{TxStep::Info, 0, TxFault::Status, 1}}, kRecord, 0, true},
        {"short info reply", {{TxStep::Info, 0, TxFault::Short, 4}}, kRecord, 0, true},
        {"oversize info reply", {{TxStep::Info, 0, TxFault::Oversize, 4}}, kRecord, 0, true},
        {"prepare refused", {{TxStep::Prepare, 0, TxFault::Refuse}}, kRecord, 0, true},
        {"short prepare reply", {{TxStep::Prepare, 0, TxFault::Short, 67}}, kRecord, 0, true},
        {"empty prepare reply", {{TxStep::Prepare, 0, TxFault::Empty}}, kRecord, 0, true},
    };
    const Bytes record = pattern(size_t(kRecord), 77);
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new instrument per case starts the request log at zero, which the chunk count relies
        // on, and keeps a dropped line from spoiling the next case.
        Instrument<P12Protocol> hz8(12);
        ASSERT_TRUE(hz8.ready());
        hz8.edit([&](orvsim::HandheldState &h) {
            h.store.records[{11, 5}] = record;
            h.store.full_chunks = c.fullChunks;
            h.store.faults = c.faults;
        });
        Download d = download(*hz8.protocol, 11, 0, 5, 1, c.capacity);
        EXPECT_FALSE(d.ok);
        // Earlier chunks may already be in the buffer when a later one fails. The byte count is
        // still 0, so callers must go by it and treat the buffer as empty.
        EXPECT_EQ(d.bytes, 0);
        EXPECT_EQ(int(hz8.requests(8412).size()), c.chunksSent);
        if (c.countersCleared) {
            EXPECT_EQ(d.items, 0);
            EXPECT_EQ(d.counter2, 0);
            EXPECT_EQ(d.counter3, 0);
        } else {
            // Once the prepare step has answered, its item count stays in place through a later
            // failure. A count of 1 is therefore no sign that the record arrived.
            EXPECT_EQ(d.items, 1);
        }
        // The cleared check comes first because the capacity case has an empty fault list, where
        // faults[0] would be out of range. After a failed info step, no prepare request may go
        // out.
        if (c.countersCleared && c.faults[0].step == TxStep::Info) {
            EXPECT_EQ(hz8.requests(8411).size(), 0u);
        }
        EXPECT_EQ(d.buf[size_t(c.capacity)], char(0xEE));
        // The next transfer on the same line succeeds.
        if (hz8.dev.connId() > 0 && std::string(c.what) != "dropped line") {
            // Succeeds only if the failed transfer left no late reply or stale token behind on the
            // line. It asks for the full record size, so the capacity case can pass this time too.
            Download again = download(*hz8.protocol, 11, 0, 5, 1, kRecord);
            EXPECT_TRUE(again.ok);
            EXPECT_EQ(again.data(), record);
        }
    }
}

// A step's answer lost on a line that answers costs no record: the transfer asks
// the line, then starts again once from its first step and brings the record
// whole. Lost in both transfers, the record fails after the second, and a line
// that does not answer the exchange gets no second transfer.
TEST_F(P12Transfer, AStepLostOnALiveLineStartsTheTransferAgainOnce)
{
    using orvsim::TxFault;
    using orvsim::TxStep;
    // Offsets list the chunk requests of both transfers in one row. With the second chunk's answer
    // lost they read 0, 8170 and then 0, 8170, 16340, 20000: the new transfer starts from offset 0
    // and does not resume. Position 3 is the empty chunk at 20000, and losing even that one
    // repeats the whole record.
    const struct {
        const char *what;
        std::vector<orvsim::TxFaultAt> faults;
        bool ok;
        size_t infos; // transfers begun
        std::vector<uint32_t> offsets;
    } cases[] = {
        {"the info step's answer", {{TxStep::Info, 0, TxFault::Silence}}, true, 2, {0, 8170, 16340, 20000}},
        {"the prepare step's answer", {{TxStep::Prepare, 0, TxFault::Silence}}, true, 2, {0, 8170, 16340, 20000}},
        {"a chunk's answer", {{TxStep::Chunk, 1, TxFault::Silence}}, true, 2, {0, 8170, 0, 8170, 16340, 20000}},
        {"the last chunk's answer", {{TxStep::Chunk, 3, TxFault::Silence}}, true, 2,
         {0, 8170, 16340, 20000, 0, 8170, 16340, 20000}},
        {"a chunk's answer in both transfers",
         {{TxStep::Chunk, 1, TxFault::Silence}, {TxStep::Chunk, 1, TxFault::Silence}},
         false,
         2,
         {0, 8170, 0, 8170}},
        {"a refused chunk, which is no lost answer", {{TxStep::Chunk, 1, TxFault::Refuse}}, false, 1, {0, 8170}},
    };
    const Bytes record = pattern(20000, 5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Begins with an empty request log, so the counts and offsets below cover this case from
        // its first request.
        Instrument<P12Protocol> hz8(12);
        ASSERT_TRUE(hz8.ready());
        hz8.edit([&](orvsim::HandheldState &h) {
            h.store.records[{3, 1}] = record;
            h.store.faults = c.faults;
        });
        Download d = download(*hz8.protocol, 3, 0, 1, 1, 20000);
        EXPECT_EQ(d.ok, c.ok);
        EXPECT_EQ(d.bytes, c.ok ? 20000 : 0);
        if (c.ok) EXPECT_EQ(d.data(), record);
        EXPECT_EQ(hz8.requests(8410).size(), c.infos);
        EXPECT_EQ(chunkOffsets(hz8, 0), c.offsets);
    }

    // A line that answers nothing more: one transfer, and the exchange that asked it.
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    hz8.edit([&](orvsim::HandheldState &h) { h.store.records[{3, 1}] = record; });
    // The first chunk is still answered and the second is not. Unlike the lost answers above, the
    // line stays silent when asked afterwards.
    hz8.sim.addFault({orvsim::FaultKind::Mute, 1, 8412, 0, 1});
    Download d = download(*hz8.protocol, 3, 0, 1, 1, 20000);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(hz8.requests(8410).size(), 1u);
    EXPECT_EQ(chunkOffsets(hz8, 0), (std::vector<uint32_t>{0, 8170}));
    // The lost chunk and the unanswered exchange bring the count of silent requests to the limit,
    // which marks the line as silent for later callers.
    EXPECT_EQ(PXX_unanswered_in_row(hz8.dev.connId(), nullptr), PXX_SILENT_IN_ROW);
}

TEST_F(P12Transfer, AnIdListWithFewerIdsThanAnnouncedFails)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    hz8.edit([&](orvsim::HandheldState &h) {
        h.store.lists[4] = {1, 2, 3};
        // Announces 4 ids while the list sends 3. That is 12 bytes where 16 are needed, so a
        // reader going by the count would take its last id from buffer bytes that never arrived.
        h.store.faults = {{orvsim::TxStep::Prepare, 0, orvsim::TxFault::ItemCount, 4}};
    });
    Download d = download(*hz8.protocol, 1, 0, 4, 10000, 40000);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.bytes, 0);
    // More ids than announced are harmless: the count says how many to read.
    hz8.edit([&](orvsim::HandheldState &h) {
        h.store.faults = {{orvsim::TxStep::Prepare, 0, orvsim::TxFault::ItemCount, 2}};
    });
    d = download(*hz8.protocol, 1, 0, 4, 10000, 40000);
    EXPECT_TRUE(d.ok);
    // Three ids arrive, yet the announced 2 is what callers get, so they read the first two and
    // leave the third alone.
    EXPECT_EQ(d.items, 2);
}

TEST_F(P12Transfer, DeletionAndPurge)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    hz8.edit([&](orvsim::HandheldState &h) {
        h.store.lists[2] = {7, 9};
        h.store.lists[8] = {1, 2, 3};
        // Ties list 2 to the record kinds 2 and 23. Id 7 has a record under each of them, while id
        // 9 has one under kind 2 only.
        h.store.list_kinds[2] = {2, 23};
        h.store.records[{2, 7}] = pattern(10, 1);
        h.store.records[{23, 7}] = pattern(10, 2);
        h.store.records[{2, 9}] = pattern(10, 3);
    });
    // The arguments are the list, the id and two flags. With both flags at 0 only the one id goes,
    // so id 9 must still be listed and downloadable afterwards.
    EXPECT_TRUE(hz8.protocol->deleteRecord(2, 7, 0, 0));
    EXPECT_EQ(hz8.last(8312).param, 1000);
    Download d = download(*hz8.protocol, 1, 0, 2, 10000, 40000);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.data(), orvsim::le32s({9}));
    EXPECT_TRUE(download(*hz8.protocol, 2, 0, 9, 1, 10).ok);
    Download gone = download(*hz8.protocol, 2, 0, 7, 1, 10);
    // A record that is not there is no failure: the transfer succeeds with 0 items and 0 bytes.
    // Callers have to look at those numbers to learn that the record is gone.
    EXPECT_TRUE(gone.ok);
    EXPECT_EQ(gone.items, 0);
    EXPECT_EQ(gone.bytes, 0);

    // With the first flag set, the id plays no part and list 8 loses its three ids at once.
    EXPECT_TRUE(hz8.protocol->deleteRecord(8, 0, 1, 0));
    EXPECT_TRUE(download(*hz8.protocol, 1, 0, 8, 10000, 40000).data().empty());

    // A refused deletion is reported.
    hz8.sim.addFault({orvsim::FaultKind::Refuse, 1, 8312, 0});
    EXPECT_FALSE(hz8.protocol->deleteRecord(2, 9, 0, 0));
    // The refusal left the list untouched: 9 is still there, the only id remaining after 7 was
    // deleted.
    EXPECT_EQ(hz8.state().store.lists[2], (std::vector<uint32_t>{9}));

    EXPECT_TRUE(hz8.protocol->deleteRecord(0, 0, 1, 1));
    // Two 32-bit words for list and id, then two 16-bit flags, 12 bytes together. Both flags set
    // empties the lists of the whole instrument.
    EXPECT_EQ(hz8.last(8312).payload, hex("00000000 00000000 0100 0100"));
    EXPECT_TRUE(hz8.state().store.lists.empty());
}

TEST_F(P12Transfer, LibraryTableCountIsClampedToWhatArrived)
{
    Instrument<P12Protocol> hz8(12);
    ASSERT_TRUE(hz8.ready());
    // The table is a 4-byte count followed by items of 24 bytes, so two items make 4 + 2 * 24 = 52
    // bytes. The name starts at byte 8 of an item and its 16 letters run to the item's end.
    Bytes table = orvsim::le32s({50});  // claims 50 libraries, holds two
    for (uint32_t id : {3u, 4u}) {
        Bytes item(24, 0);
        orvsim::putU32(item, 0, id);
        std::memcpy(item.data() + 8, "ABCDEFGHIJKLMNOP", 16);  // 16 bytes: no terminator
        table.insert(table.end(), item.begin(), item.end());
    }
    hz8.edit([&](orvsim::HandheldState &h) { h.store.records[{13, 0}] = table; });
    auto list = std::make_unique<P12_nuclib_list>();
    list->count = 0;
    int items = 0, bytes = 0;
    ASSERT_TRUE(hz8.protocol->txBuffDownload(13, 0, 0, 10000, 0, 0, &items, nullptr, nullptr,
                                             reinterpret_cast<char *>(list.get()), int(sizeof *list), &bytes));
    EXPECT_EQ(bytes, int(table.size()));
    // The bytes that arrived set the limit: (52 - 4) / 24 = 2, against a claimed 50. The assertion
    // comes first because the checks below read items[1].
    ASSERT_EQ(P12_nuclib_list_count(list.get(), bytes), 2);
    EXPECT_EQ(+list->items[1].id, 4u);
    EXPECT_EQ(hh::readText(list->items[1].name, 16), "ABCDEFGHIJKLMNOP");
    // Three bytes do not even hold the 4-byte count, so the result must be 0, although the list in
    // memory still claims 50.
    EXPECT_EQ(P12_nuclib_list_count(list.get(), 3), 0);
}

} // namespace
