// The frame parser over arbitrary line bytes, with the identification rules and the
// discovery path on every frame it completes.
#include "link/pdb_comm.h"
#include "link/pvb_comm.h"
#include "link/pxx_comm.h"
#include "link/utils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Rechecks a completed frame independently of the parser, then runs both identification probes on
// it.
void check(const PXX_parser *p, int size)
{
    const PXX_frame *f = reinterpret_cast<const PXX_frame *>(p->buf);
    if (size != PXX_frame_size(f) || size > PXX_FRAME_BUF || f->length > PXX_MAX_LENGTH) abort();
    // The header check covers the first 11 bytes, magic included.
    if (std::memcmp(f->magic, "QVEL", 4) != 0 || utils_xor(p->buf, 11) != f->hdr_xor) abort();
    // The length counts the trailing check byte: with length 5, bytes 12 to 15 are XORed and
    // compared with the frame's last byte.
    if (f->length > 0 && utils_xor(p->buf + 12, size_t(f->length - 1)) != p->buf[size - 1]) abort();
    int type = -1;
    PDB_test_probe(0, f, &type, 0);
    PVB_test_probe(0, f, &type, 0);
}

uint8_t g_sink[80];
void discovery(const PXX_frame *f)
{
    int n = PXX_frame_payload_len(f);
    // The cap of 66 keeps the copy within the 80-byte sink.
    std::memcpy(g_sink, PXX_frame_payload(f), size_t(n < 66 ? n : 66));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<PXX_parser> parser(new PXX_parser());
    if (size == 0) return 0;
    // The first byte chooses how the line cuts the rest into reads.
    size_t piece = size_t(data[0]) * 37 + 1;
    ++data;
    --size;
    // The parser outlives the call, so bytes left from the previous input must be dropped for a
    // run to be repeatable.
    PXX_parser_reset(parser.get());
    for (size_t off = 0; off < size; off += piece) {
        const uint8_t *d = data + off;
        int left = int(size - off < piece ? size - off : piece);
        while (left > 0) {
            int used = 0;
            int frame = PXX_parser_push(parser.get(), d, left, &used);
            // A push must consume input or deliver a frame, or this loop would never end.
            if (used <= 0 && frame == 0) abort();
            d += used;
            left -= used;
            // Checked before the next push, since the frame is read from the parser's own buffer.
            if (frame > 0) check(parser.get(), frame);
        }
    }
    PXX_set_discovery_handler(discovery);
    // The same bytes go in again as a single datagram, with the handler set only for this call.
    PXX_broadcast_event_proc(data, int(size));
    PXX_set_discovery_handler(nullptr);
    return 0;
}
