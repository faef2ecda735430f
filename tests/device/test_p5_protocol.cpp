// The first QX-03 firmware end to end: P5Protocol through the link library and TCP
// to the simulator.
#include "device/p5_protocol.h"
#include "tests/device/early_fixture.h"
#include "tests/sim/sim_p3.h"
#include "tests/sim/sim_p5.h"

#include <gtest/gtest.h>

using earlytest::Bytes;
using earlytest::Marked;
using orvsim::P5Records;
using orvsim::cat;
using orvsim::le32;

namespace {

// Builds the fixed part of a file request: a 32-byte name field padded with zeros, then two
// four-byte words. For head("lut/lut1.dat", 1, 400) that is 12 name bytes, 20 zeros, then 1 and
// 400, 40 bytes in all. The copy stops at 32, so a name of that length fills the field and leaves
// no terminating zero.
Bytes head(const char *name, uint32_t a, uint32_t b)
{
    Bytes h(32, 0);
    std::memcpy(h.data(), name, std::min<size_t>(32, std::strlen(name)));
    return cat({h, le32(a), le32(b)});
}

class P5Test : public earlytest::GenerationTest<P5Protocol> {
protected:
    // GoogleTest builds a new fixture object for each test and runs this before the body, so the
    // tests below begin with start(5) already done.
    void SetUp() override
    {
        earlytest::GenerationTest<P5Protocol>::SetUp();
        start(5);
    }
};

// A row holds a label, the call, and the requests it must produce: command code, a second number
// (5000 for list and entry, 2000 for the others) and the exact payload. A change to the wire
// layout has to be made in these rows as well.
TEST_F(P5Test, CommandsSendTheirBytes)
{
    P5_status st;
    auto params = std::make_unique<P5_params>();
    // setParams must send just the first 96 of these bytes. Its row stands before the getParams
    // row, which writes into the same record and would replace the 0x5C filling.
    std::memset(params.get(), 0x5C, sizeof *params);
    P5_entry_table_rec list;
    P5_meas_log_entry entry;
    int i = 0;
    unsigned int u = 0;
    unsigned char buf[P5_MEMORY_TEXT_MAX];
    const unsigned char data[3] = {7, 8, 9};
    earlytest::checkCommands(
        *this,
        {
            {"status", [&] { return proto->getStatus(st); }, {{8203, 2000, {}}}},
            {"set params: 96 bytes", [&] { return proto->setParams(*params); }, {{8202, 2000, Bytes(96, 0x5C)}}},
            {"params", [&] { return proto->getParams(*params); }, {{8201, 2000, {}}}},
            {"list", [&] { return proto->getMeasLogEntryList(32, &list); }, {{8204, 5000, le32(32)}}},
            {"entry", [&] { return proto->getMeasLogEntry(7, &entry); }, {{8205, 5000, cat({le32(7), le32(0)})}}},
            {"note size", [&] { return proto->getNoteInfo(3, i); }, {{8207, 2000, le32(3)}}},
            {"note", [&] { return proto->getNote(3, buf, 100, 50, &i); },
             {{8208, 2000, cat({le32(3), le32(100), le32(50)})}}},
            {"delete", [&] { return proto->deleteEntry(9); }, {{8209, 2000, cat({le32(9), le32(1)})}}},
            {"clear", [&] { return proto->clearLogs(); }, {{8206, 2000, le32(255)}}},
            {"measure", [&] { return proto->measure(i); }, {{8212, 2000, {}}}},
            {"event", [&] { return proto->sendEvent(0x21); }, {{8022, 2000, le32(0x21)}}},
            {"set state", [&] { return proto->setState(6); }, {{8023, 2000, le32(6)}}},
            {"state", [&] { return proto->getState(&i); }, {{8024, 2000, {}}}},
            {"set model", [&] { return proto->setModelRev(0x0102); }, {{8105, 2000, le32(0x0102)}}},
            {"model", [&] { return proto->getModelRev(&i); }, {{8008, 2000, {}}}},
            {"memory", [&] { return proto->getMemoryUsage(u, buf); }, {{8016, 2000, {}}}},
            {"mkdir", [&] { return proto->writeFile(QStringLiteral("notes"), P5_FILE_MKDIR, nullptr, 0); },
             {{8210, 2000, head("notes", 1, 0)}}},
            {"create", [&] { return proto->writeFile(QStringLiteral("lut/lut1.dat"), P5_FILE_CREATE, nullptr, 0); },
             {{8210, 2000, head("lut/lut1.dat", 2, 0)}}},
            {"append", [&] { return proto->writeFile(QStringLiteral("lut/lut1.dat"), P5_FILE_APPEND, data, 3); },
             {{8210, 2000, cat({head("lut/lut1.dat", 3, 3), Bytes{7, 8, 9}})}}},
            {"read", [&] { return proto->readFile(QStringLiteral("lut/lut1.dat"), buf, 1, 400, &i); },
             {{8211, 2000, head("lut/lut1.dat", 1, 400)}}},
        });
    // A name longer than its field is cut to 32 bytes; data longer than a frame is refused.
    const QString longName = QString(40, QLatin1Char('n'));
    // The expected head is built from exactly 32 letters, so the name field ends without a zero
    // and the two words must still start at byte 32. Only the request is checked here, not the
    // result of the read.
    auto got = sent([&] { proto->readFile(longName, buf, 0, 1, &i); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, head(std::string(32, 'n').c_str(), 0, 1));
    // One byte over the limit is the smallest size that must be refused. The refusal has to come
    // before anything is sent, which is why the list of requests must stay empty.
    std::vector<unsigned char> big(P5_FILE_WRITE_MAX + 1);
    got = sent([&] { EXPECT_FALSE(proto->writeFile(QStringLiteral("x"), 3, big.data(), int(big.size()))); });
    EXPECT_TRUE(got.empty());
}

TEST_F(P5Test, ParameterEditKeepsWhatItDoesNotWrite)
{
    // Taken by value, because setParams changes the stored record that is compared with this copy
    // further down.
    const Bytes before = records<P5Records>().replies[8201];  // 300 bytes
    auto p = std::make_unique<P5_params>();
    // make_unique zeroes the record, so without this filling the check of data[300] would pass
    // even if getParams never cleared the bytes behind the reply.
    std::memset(p.get(), 0xEE, sizeof *p);
    ASSERT_TRUE(proto->getParams(*p));
    EXPECT_EQ(std::memcmp(p->data, before.data(), before.size()), 0);
    EXPECT_EQ(p->data[300], 0);  // what the instrument did not send
    // Flipping with 0xFF changes the byte whatever it held. Index 10 lies within the 96 bytes that
    // setParams sends, index 200 beyond them, so the stored record may differ from the old one at
    // index 10 alone.
    p->data[10] ^= 0xFF;
    p->data[200] ^= 0xFF;  // beyond the written part: stays on the console
    ASSERT_TRUE(proto->setParams(*p));
    Bytes want = before;
    want[10] ^= 0xFF;
    EXPECT_EQ(records<P5Records>().replies[8201], want);

    // A reply shorter than the written part is no parameter record.
    Marked<P5_params> m;
    // 95 is one byte below the 96 that setParams writes, so this is the longest reply that must
    // still be rejected.
    sim->addFault({orvsim::FaultKind::Short, 1, 8201, 95});
    EXPECT_FALSE(proto->getParams(m.v));
    EXPECT_TRUE(m.untouched());
}

TEST_F(P5Test, RecordsNotesFilesAndStates)
{
    P5_entry_table_rec list;
    ASSERT_TRUE(proto->getMeasLogEntryList(32, &list));
    EXPECT_EQ(Bytes(list.data, list.data + 640), orvsim::pattern(640, 32));
    P5_meas_log_entry e;
    ASSERT_TRUE(proto->getMeasLogEntry(7, &e));
    // The first word of the entry repeats the number asked for, which shows that the index reached
    // the simulator.
    EXPECT_EQ(orvsim::get32(Bytes(e.data, e.data + 8), 0), 7u);

    // A note read in pieces, as a player would.
    int size = 0;
    ASSERT_TRUE(proto->getNoteInfo(3, size));
    ASSERT_EQ(size, 9000);
    std::vector<unsigned char> note(static_cast<size_t>(size), 0);
    int off = 0;
    // The offset moves on by what arrived, not by what was asked for. With full replies the 9000
    // bytes take three reads: 3996, 3996 and 1008.
    while (off < size) {
        int n = -1;
        ASSERT_TRUE(proto->getNote(3, note.data() + off, off, std::min(4000, size - off), &n));
        // A successful read of zero bytes would leave the offset where it is and the loop would
        // never end, so the test stops here instead.
        ASSERT_GT(n, 0);
        EXPECT_LE(n, 3996);  // what one reply holds
        off += n;
    }
    EXPECT_EQ(Bytes(note.begin(), note.end()), records<P5Records>().notes[3]);

    // A count larger than the data the reply carries, or than asked for, is cut.
    sim->setHandler(8208, [](orvsim::Instrument &, const orvsim::Request &) {
        // The count claims 5000 bytes while only 10 follow it. Asking for 6 must give 6, the
        // caller's limit; asking for 64 must give 10, what was really delivered.
        return orvsim::Reply::ok(cat({le32(5000), Bytes(10, 0x42)}));
    });
    unsigned char small[8];
    // Cleared so that small[6] can show that nothing was written past the six bytes asked for.
    std::memset(small, 0, sizeof small);
    int n = 0;
    ASSERT_TRUE(proto->getNote(3, small, 0, 6, &n));
    EXPECT_EQ(n, 6);
    EXPECT_EQ(small[5], 0x42);
    EXPECT_EQ(small[6], 0);
    unsigned char wide[64];
    ASSERT_TRUE(proto->getNote(3, wide, 0, 64, &n));
    EXPECT_EQ(n, 10);

    // A table stored as the concentration dialog does it, then read back.
    const QString name = QStringLiteral("lut/lut0002.dat");
    Bytes table = orvsim::pattern(116, 9);
    ASSERT_TRUE(proto->writeFile(QStringLiteral("lut"), P5_FILE_MKDIR, nullptr, 0));
    // The delete has to come before the create: it is expected to fail because the file does not
    // exist yet.
    EXPECT_FALSE(proto->writeFile(name, P5_FILE_DELETE, nullptr, 0));  // nothing there yet
    ASSERT_TRUE(proto->writeFile(name, P5_FILE_CREATE, nullptr, 0));
    ASSERT_TRUE(proto->writeFile(name, P5_FILE_APPEND, table.data(), int(table.size())));
    unsigned char back[200];
    // Asks for more than the file holds; the count must come back as the 116 bytes stored, not the
    // 200 requested.
    ASSERT_TRUE(proto->readFile(name, back, 0, 200, &n));
    EXPECT_EQ(n, 116);
    EXPECT_EQ(Bytes(back, back + n), table);

    unsigned int used = 0;
    unsigned char text[P5_MEMORY_TEXT_MAX];
    // With this filling, a zero in the last byte can only come from getMemoryUsage itself.
    std::memset(text, 0xEE, sizeof text);
    ASSERT_TRUE(proto->getMemoryUsage(used, text));
    EXPECT_EQ(used, 12345u);
    EXPECT_STREQ(reinterpret_cast<char *>(text), "sd: 12 MB free");
    EXPECT_EQ(text[P5_MEMORY_TEXT_MAX - 1], 0);

    ASSERT_TRUE(proto->setState(9));
    int state = 0;
    ASSERT_TRUE(proto->getState(&state));
    EXPECT_EQ(state, 9);
    // Four different bytes, so a value cut to 16 bits or with bytes lost on the way would not read
    // back the same.
    ASSERT_TRUE(proto->setModelRev(0x0A0B0C0D));
    int model = 0;
    ASSERT_TRUE(proto->getModelRev(&model));
    EXPECT_EQ(model, 0x0A0B0C0D);
    ASSERT_TRUE(proto->deleteEntry(4));
    ASSERT_TRUE(proto->clearLogs());
    EXPECT_EQ(records<P5Records>().deleted, (std::vector<uint32_t>{4}));
    EXPECT_EQ(records<P5Records>().cleared, 255u);
}

TEST_F(P5Test, LiveMeasurementsReachTheSignal)
{
    earlytest::LogCapture log;
    // A spy records only signals emitted after it was made, so it has to exist before the first
    // event is pushed.
    QSignalSpy spy(proto.get(), &P5Protocol::spectrumData);
    // One byte less than the 16 compared below.
    sim->pushEvent(9302, Bytes(15, 1));  // short: dropped
    int value = 0;
    ASSERT_TRUE(proto->measure(value));  // the instrument sends its live record with it
    EXPECT_EQ(value, -777);
    ASSERT_TRUE(earlytest::waitSignals(spy, 1));
    // The event loop runs on for a while after the first signal, so that a second one, wrongly
    // made from the short event, would be counted too.
    QTest::qWait(50);
    ASSERT_EQ(spy.count(), 1);
    auto r = spy.at(0).at(0).value<std::shared_ptr<P5_live_meas_data>>();
    ASSERT_TRUE(r);
    EXPECT_EQ(Bytes(r->data, r->data + 16), records<P5Records>().live);
    EXPECT_TRUE(log.contains("P5", "dropped"));
}

// A row holds a label, the command code to disturb, the call, and a check that its outputs kept
// their marks. The calls that only send have nothing to check and return true. Several rows share
// i and buf, so one call that writes on failure can make later rows fail as well.
TEST_F(P5Test, FailedCommandsLeaveOutputsUntouched)
{
    Marked<P5_status> st;
    Marked<P5_params> params;
    Marked<P5_entry_table_rec> list;
    Marked<P5_meas_log_entry> entry;
    Marked<int> i;
    Marked<unsigned int> u;
    Marked<unsigned char[P5_MEMORY_TEXT_MAX]> text;
    Marked<unsigned char[64]> buf;
    std::vector<earlytest::FailCase> cases = {
        {"status", 8203, [&] { return proto->getStatus(st.v); }, [&] { return st.untouched(); }},
        {"params", 8201, [&] { return proto->getParams(params.v); }, [&] { return params.untouched(); }},
        {"list", 8204, [&] { return proto->getMeasLogEntryList(0, &list.v); }, [&] { return list.untouched(); }},
        {"entry", 8205, [&] { return proto->getMeasLogEntry(0, &entry.v); }, [&] { return entry.untouched(); }},
        {"note size", 8207, [&] { return proto->getNoteInfo(3, i.v); }, [&] { return i.untouched(); }},
        {"note", 8208, [&] { return proto->getNote(3, buf.v, 0, 64, &i.v); },
         [&] { return buf.untouched() && i.untouched(); }},
        {"file", 8211, [&] { return proto->readFile(QStringLiteral("meas/meas0001.dat"), buf.v, 0, 64, &i.v); },
         [&] { return buf.untouched() && i.untouched(); }},
        {"memory", 8016, [&] { return proto->getMemoryUsage(u.v, text.v); },
         [&] { return u.untouched() && text.untouched(); }},
        {"measure", 8212, [&] { return proto->measure(i.v); }, [&] { return i.untouched(); }},
        {"state", 8024, [&] { return proto->getState(&i.v); }, [&] { return i.untouched(); }},
        {"model", 8008, [&] { return proto->getModelRev(&i.v); }, [&] { return i.untouched(); }},
        {"set params", 8202, [&] { return proto->setParams(params.v); }, [] { return true; }},
        {"write file", 8210, [&] { return proto->writeFile(QStringLiteral("a"), 1, nullptr, 0); }, [] { return true; }},
    };
    earlytest::checkFailures(*this, orvsim::FaultKind::Refuse, cases);
    earlytest::checkFailures(*this, orvsim::FaultKind::Status, cases);
    // Picked by position: 0 is status and 5 is note. Rows added above them shift which commands
    // are tested without an answer.
    earlytest::checkFailures(*this, orvsim::FaultKind::Silence, {cases[0], cases[5]});
}

} // namespace
