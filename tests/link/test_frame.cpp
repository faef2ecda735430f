// The frame format and the parser, byte for byte.

#include "tests/link/link_fixture.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

typedef std::vector<uint8_t> Bytes;

// A 12-byte header with its check byte (the XOR of the first eleven) set right.
Bytes withCheck(Bytes header)
{
    // The loop stops before byte 11, so whatever the caller put there never enters the sum and is
    // replaced.
    uint8_t x = 0;
    for (int i = 0; i < 11; ++i) x ^= header[size_t(i)];
    header[11] = x;
    return header;
}

// Feeds the bytes in pieces of the given size; returns the frames the parser completed.
std::vector<Bytes> parse(const Bytes &in, size_t piece = 1 << 20)
{
    std::unique_ptr<PXX_parser> p(new PXX_parser());
    PXX_parser_reset(p.get());
    std::vector<Bytes> out;
    for (size_t off = 0; off < in.size(); off += piece) {
        const uint8_t *d = in.data() + off;
        int left = int(std::min(piece, in.size() - off));
        // One push returns at most one finished frame and tells through used how far it read, so a
        // piece that holds several frames is pushed again from where the last push stopped. The
        // loop ends only when left reaches 0, so it relies on the parser using up bytes.
        while (left > 0) {
            int used = 0;
            int size = PXX_parser_push(p.get(), d, left, &used);
            d += used;
            left -= used;
            // Copied out at once, since the next push may write over buf.
            if (size > 0) out.emplace_back(p->buf, p->buf + size);
        }
    }
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Code 8007 is 0x1F47, sent low byte first as 47 1F. N is 1 even without a payload, because it
// counts the payload check. The four magic bytes XOR to 0x0E, and 0x0E ^ 0x47 ^ 0x1F ^ 0x01 ^ 0x64
// gives the header check 0x33. The XOR over no payload is the final 00.
TEST(Frame, EmptyRequestIsThirteenGoldenBytes)
{
    // Serial-number request, address 0, time-out 100 ms.
    const Bytes golden = {0x51, 0x56, 0x45, 0x4C, 0x47, 0x1F, 0x01, 0x00, 0x64, 0x00, 0x00, 0x33, 0x00};
    uint8_t out[64];
    ASSERT_EQ(PXX_build_frame(out, sizeof out, 8007, 100, nullptr, 0), 13);
    EXPECT_EQ(Bytes(out, out + 13), golden);
}

// In the expected header check, 0x0E stands for the four magic bytes together, and the zero byte
// is left out because it changes no XOR; the result is 0x2F.
TEST(Frame, PayloadFrameIsGolden)
{
    // Code 0x1234, field 0x0201, payload 01 02 03: N = 4, payload check 00.
    const Bytes golden = {0x51, 0x56, 0x45, 0x4C, 0x34, 0x12, 0x04, 0x00, 0x01, 0x02, 0x00,
                          0x0E ^ 0x34 ^ 0x12 ^ 0x04 ^ 0x01 ^ 0x02, 0x01, 0x02, 0x03, 0x00};
    const uint8_t payload[] = {1, 2, 3};
    uint8_t out[64];
    ASSERT_EQ(PXX_build_frame(out, sizeof out, 0x1234, 0x0201, payload, 3), 16);
    EXPECT_EQ(Bytes(out, out + 16), golden);
}

TEST(Frame, BuilderRefusesWhatDoesNotFit)
{
    uint8_t out[16];
    // An empty frame needs 13 bytes, one more than is offered.
    EXPECT_EQ(PXX_build_frame(out, 12, 1, 0, nullptr, 0), -1);
    EXPECT_EQ(PXX_build_frame(out, sizeof out, 1, 0, nullptr, -1), -1);
    // A frame of two payload bytes would fit, 15 bytes of 16, so it is the null payload with a
    // length that is refused.
    EXPECT_EQ(PXX_build_frame(out, sizeof out, 1, 0, nullptr, 2), -1);
    std::vector<uint8_t> payload(PXX_MAX_PAYLOAD + 1), big(PXX_MAX_PAYLOAD + 20);
    // This frame would take PXX_MAX_PAYLOAD + 14 bytes and the buffer has room for it, so the
    // refusal comes from the payload limit. One byte less is accepted.
    EXPECT_EQ(PXX_build_frame(big.data(), int(big.size()), 1, 0, payload.data(), PXX_MAX_PAYLOAD + 1), -1);
    EXPECT_EQ(PXX_build_frame(big.data(), int(big.size()), 1, 0, payload.data(), PXX_MAX_PAYLOAD),
              PXX_MAX_PAYLOAD + 13);
    // The header builder is told no buffer size, so its caller must provide PXX_HEADER_SIZE bytes.
    EXPECT_EQ(PXX_build_header(out, 1, 0, 0, -1), -1);
    EXPECT_EQ(PXX_build_header(out, 1, 0, 0, PXX_MAX_PAYLOAD + 1), -1);
    EXPECT_EQ(PXX_build_header(nullptr, 1, 0, 0, 0), -1);
}

// Payloads around the pieces long blocks are copied in, up to the largest frame the
// parser takes: built byte for byte as the format says, and parsed back whole from
// reads of any size. The pattern differs between any two pieces, so a piece out of
// place shows.
TEST(Frame, LongPayloadsAreBuiltAndParsedByteExact)
{
    // N also counts the check byte, so a payload of PXX_MAX_LENGTH - 1 bytes makes N exactly
    // PXX_MAX_LENGTH.
    for (int n : {2047, 2048, 2049, 4097, 8170, PXX_MAX_LENGTH - 1}) {
        SCOPED_TRACE("payload " + std::to_string(n));
        Bytes payload(static_cast<size_t>(n));
        // i * 31 alone repeats every 256 bytes; i / 256 shifts each such block by one. Byte 0 is 0
        // and byte 2048 is 8, so two swapped pieces of 2048 bytes do not compare equal.
        for (int i = 0; i < n; ++i) payload[size_t(i)] = uint8_t(i * 31 + i / 256);
        Bytes expect = withCheck({0x51, 0x56, 0x45, 0x4C, 0x34, 0x12, uint8_t((n + 1) & 0xFF), uint8_t((n + 1) >> 8),
                                  0x01, 0x02, 0x00, 0x00});
        expect.insert(expect.end(), payload.begin(), payload.end());
        uint8_t check = 0;
        for (uint8_t b : payload) check ^= b;
        expect.push_back(check);

        // The 0xEE filling makes a byte the builder skipped show up, unless the expected byte is
        // 0xEE too.
        Bytes out(size_t(n) + 13, 0xEE);
        ASSERT_EQ(PXX_build_frame(out.data(), int(out.size()), 0x1234, 0x0201, payload.data(), n), n + 13);
        EXPECT_EQ(out, expect);
        uint8_t head[PXX_HEADER_SIZE];
        // The length passed is the payload's; the builder adds the one for the check, so n = 2048
        // is sent as 2049, bytes 01 08.
        ASSERT_EQ(PXX_build_header(head, 0x1234, 0x0201, 0, n), 0);
        EXPECT_EQ(Bytes(head, head + PXX_HEADER_SIZE), Bytes(expect.begin(), expect.begin() + PXX_HEADER_SIZE))
            << "the header alone";
        for (size_t piece : {size_t(1000), size_t(2048), size_t(3001), out.size()}) {
            std::vector<Bytes> got = parse(out, piece);
            ASSERT_EQ(got.size(), 1u) << "piece " << piece;
            EXPECT_EQ(got[0], expect) << "piece " << piece;
        }
    }
}

// A piece of 1 cuts inside every field, 4096 brings a, b and the start of c in one read, and the
// full size brings all three frames at once.
TEST(FrameParser, SplitAndMergedReadsGiveTheSameFrames)
{
    Bytes a = frame(9007, 0, 0, {'C', '1', '2', '3', '4', '5', '6', '7'});
    Bytes b = frame(12290, 7, 3, {});
    Bytes c = frame(9100, 0, 0, Bytes(5000, 0x5A));
    Bytes stream = cat({a, b, c});
    for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(13), size_t(4096), stream.size()}) {
        std::vector<Bytes> got = parse(stream, piece);
        ASSERT_EQ(got.size(), 3u) << "piece " << piece;
        EXPECT_EQ(got[0], a);
        EXPECT_EQ(got[1], b);
        EXPECT_EQ(got[2], c);
    }
}

// The good frame comes last, so it is received only if the parser finds the magic again after both
// failures. Behind the bad header its payload and check, 01 02 03, are still in the stream and
// have to be passed over.
TEST(FrameParser, CorruptChecksAreDroppedAndTheNextFrameReceived)
{
    Bytes good = frame(2001, 0, 0, {1, 2});
    Bytes bad_header = frame(2001, 0, 0, {1, 2});
    bad_header[11] ^= 1;
    Bytes bad_payload = frame(2001, 0, 0, {1, 2});
    bad_payload.back() ^= 1;
    std::vector<Bytes> got = parse(cat({bad_header, bad_payload, good}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], good);
}

// In the first case the stream starts Q Q V E L: the second Q breaks the match begun by the first,
// yet it has to count as the start of a new one. A parser that threw the mismatching byte away
// would lose the whole frame.
TEST(FrameParser, StrayMagicBytesResync)
{
    Bytes good = frame(9007, 0, 0, {'K', '0'});
    struct {
        const char *name;
        Bytes prefix;
    } cases[] = {
        {"a doubled first magic byte", {'Q'}},
        {"half a magic", {'Q', 'V'}},
        {"three quarters of a magic", {'Q', 'V', 'E'}},
        {"noise", {0x00, 0xFF, 'L', 'E', 'V'}},
    };
    for (const auto &c : cases) {
        std::vector<Bytes> got = parse(cat({c.prefix, good}));
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0], good) << c.name;
    }
}

TEST(FrameParser, LengthAboveTheBufferIsABadHeader)
{
    // A header whose check is right but whose N (65525) exceeds what the buffer holds.
    const Bytes oversize = withCheck({'Q', 'V', 'E', 'L', 0x10, 0x00, 0xF5, 0xFF, 0, 0, 0, 0});
    Bytes good = frame(9007, 0, 0, {'B'});
    // If the parser waited for the 65525 bytes announced, it would swallow the good frame and
    // return nothing.
    std::vector<Bytes> got = parse(cat({oversize, good}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], good);

    // The largest N the buffer holds is still received.
    Bytes largest = frame(9300, 0, 0, Bytes(PXX_MAX_LENGTH - 1, 0x11));
    got = parse(largest, 999);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), size_t(PXX_FRAME_BUF));
}

// N = 0 means that not even a payload check follows, unlike an empty payload, where N is 1. A
// parser waiting for a thirteenth byte would take the first magic byte of the next frame.
TEST(FrameParser, HeaderOnlyFrameEndsAfterTwelveBytes)
{
    const Bytes header_only = withCheck({'Q', 'V', 'E', 'L', 0x59, 0x23, 0x00, 0x00, 0, 0, 0, 0});
    Bytes next = frame(9007, 0, 0, {'C'});
    std::vector<Bytes> got = parse(cat({header_only, next}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], header_only);
    EXPECT_EQ(got[1], next);
}

class FrameWire : public LinkTest {};

TEST_F(FrameWire, RequestsOnTheWireAreByteExact)
{
    RawPeer peer;
    Events ev;
    // Identification is off, so no probe reaches the peer ahead of the requests read below.
    Conn conn(connectTo(peer.connString(), ev, false));
    int id = conn.id;
    ASSERT_GT(id, 0);
    ASSERT_TRUE(peer.accept());
    // The peer's accept says nothing of the link's own state, so that is awaited before sending.
    ASSERT_TRUE(eventually([&] { return PXX_get_conn_state_id(id) == COMM_STATE_CONNECTED; }));

    // The peer never replies; with 0 as the last argument the call returns without waiting for an
    // answer.
    EXPECT_EQ(PXX_send_cmd(id, 8007, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 100, 0), 0);
    EXPECT_EQ(peer.read(13), Bytes({0x51, 0x56, 0x45, 0x4C, 0x47, 0x1F, 0x01, 0x00, 0x64, 0x00, 0x00, 0x33, 0x00}));

    // The field holds the low 16 bits of a 180000 ms time-out: 48928.
    EXPECT_EQ(PXX_send_cmd(id, 8007, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 180000, 0), 0);
    // 180000 - 2 * 65536 = 48928, read back low byte first.
    Bytes f = peer.read(13);
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f[8] | (f[9] << 8), 48928);

    // A non-zero bus address replaces the time-out.
    const uint8_t payload[] = {0xAA, 0x55, 0x0F};
    EXPECT_EQ(PXX_send_cmd(id, 8100, 5, payload, 3, nullptr, 0, nullptr, nullptr, nullptr, 1000, 0), 0);
    EXPECT_EQ(peer.read(16), frame(8100, 5, 0, {0xAA, 0x55, 0x0F}));
}

} // namespace
