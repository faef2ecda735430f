// Nuclide library images: check, conversions between the fixed and packed
// forms, entry look-up. Images are read byte-wise, bounded by their sizes.

#include "analysis/nuclib.h"

#include <cstring>

namespace {

// Validates nuclide library images and converts them between a form of equal slots and one of
// entries just long enough for their lines. Integers are assembled from little-endian bytes, so
// alignment does not matter. entry_length gives the stride by which the other functions step
// through an image, and walk uses it to sum lengths and XOR bytes. Both converters walk the source
// before copying and run nuclib_check_library on their own output before reporting success.
int32_t rd32(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                     (uint32_t)p[3] << 24);
}

void wr32(uint8_t *p, int32_t v)
{
    uint32_t u = (uint32_t)v;
    p[0] = (uint8_t)u;
    p[1] = (uint8_t)(u >> 8);
    p[2] = (uint8_t)(u >> 16);
    p[3] = (uint8_t)(u >> 24);
}

// nuclib_check_library passes these values on unchanged when the walk fails, so its callers can
// tell an unknown tag from a damaged image.
enum { WALK_BAD = 0, WALK_OK = 1, WALK_UNKNOWN_TAG = -1 };

// Length of the entry at off, or -1 for an unknown tag, -2 when it does not
// fit into size.
long long entry_length(const uint8_t *img, long long size, long long off)
{
    if (off + 4 > size) return -2;
    int32_t tag = rd32(img + off);
    long long len;
    if (tag == NUCLIB_ENTRY_TAG) {
        if (off + NUCLIB_ENTRY_HEAD_SIZE > size) return -2;
        int32_t lines = rd32(img + off + 20);
        if (lines < 0) return -2;
        // Computed in 64 bits, because a damaged line count near 2^31 times 8 would overflow an
        // int before the size test below could reject it.
        len = NUCLIB_ENTRY_HEAD_SIZE + 8LL * lines;
    } else if (tag == 0) {
        len = NUCLIB_SLOT_SIZE;
    } else {
        return -1;
    }
    if (off + len > size) return -2;
    return len;
}

// Walks `count` entries from the header on, summing their lengths and XOR-ing
// their bytes.
int walk(const uint8_t *img, int size, long long *sum, int *xr)
{
    int32_t count = rd32(img + 16);
    *sum = 0;
    *xr = 0;
    if (count < 0) return WALK_BAD;
    long long off = NUCLIB_HEADER_SIZE;
    uint8_t x = 0;
    for (int32_t e = 0; e < count; ++e) {
        long long len = entry_length(img, size, off);
        if (len == -1) return WALK_UNKNOWN_TAG;
        if (len < 0) return WALK_BAD;
        // Only entry bytes enter the XOR, not the header that holds the checksum. Bytes 0x12 and
        // 0x34 give 0x26.
        for (long long i = 0; i < len; ++i) x ^= img[off + i];
        off += len;
        *sum += len;
    }
    *xr = x;
    return WALK_OK;
}

bool header_ok(const uint8_t *img, int size)
{
    return img && size >= NUCLIB_HEADER_SIZE && rd32(img) == NUCLIB_MAGIC &&
           rd32(img + 4) == NUCLIB_VERSION;
}

// Length and checksum fields against the walk; a field of 0 is not compared.
bool fields_match(const uint8_t *img, long long sum, int xr)
{
    int32_t length = rd32(img + 8), checksum = rd32(img + 12);
    if (length != 0 && length != sum) return false;
    if (checksum != 0 && checksum != xr) return false;
    return true;
}

// The checksum is written as 0, so a later check of the image compares its length field alone.
void write_header(uint8_t *out, int32_t length, int32_t count)
{
    wr32(out, NUCLIB_MAGIC);
    wr32(out + 4, NUCLIB_VERSION);
    wr32(out + 8, length);
    wr32(out + 12, 0);
    wr32(out + 16, count);
}

} // namespace

int nuclib_check_library(const void *image, int size)
{
    const uint8_t *img = static_cast<const uint8_t *>(image);
    if (!header_ok(img, size)) return 0;
    long long sum;
    int xr;
    int r = walk(img, size, &sum, &xr);
    if (r != WALK_OK) return r;
    return fields_match(img, sum, xr) ? 1 : 0;
}

// The source and destination must not overlap: the destination header is written before the source
// count is read. Empty slots are dropped, so later entries move to lower indices. An unknown tag
// passes the first tests but ends the copy loop with -1, with packed_length still 0.
int nuclib_compress(const void *fixed, int fixed_size, void *packed, int packed_room,
                    int *packed_length)
{
    if (packed_length) *packed_length = 0;
    const uint8_t *src = static_cast<const uint8_t *>(fixed);
    uint8_t *dst = static_cast<uint8_t *>(packed);
    if (!header_ok(src, fixed_size) || !dst || packed_room < NUCLIB_HEADER_SIZE) return -1;
    long long sum;
    int xr;
    int r = walk(src, fixed_size, &sum, &xr);
    if (r == WALK_BAD) return -1;
    if (r == WALK_OK && !fields_match(src, sum, xr)) return -1;

    write_header(dst, 0, 0);
    int32_t count = rd32(src + 16);
    long long off = NUCLIB_HEADER_SIZE, out = NUCLIB_HEADER_SIZE;
    int32_t written = 0;
    for (int32_t e = 0; e < count; ++e) {
        long long len = entry_length(src, fixed_size, off);
        if (len < 0) return -1;   // an entry the copy cannot step over
        if (rd32(src + off) == NUCLIB_ENTRY_TAG) {
            int32_t lines = rd32(src + off + 20);
            int keep = lines < NUCLIB_SLOT_LINES ? lines : NUCLIB_SLOT_LINES;
            int n = 0;
            // A zero energy ends the line list. With 12 lines and a zero at index 3, n is 3 and
            // the entry takes its head plus 24 bytes.
            while (n < keep) {
                float energy;
                std::memcpy(&energy, src + off + NUCLIB_ENTRY_HEAD_SIZE + 8 * n, 4);
                if (energy == 0) break;
                ++n;
            }
            long long elen = NUCLIB_ENTRY_HEAD_SIZE + 8LL * n;
            if (out + elen > packed_room) return -1;
            std::memcpy(dst + out, src + off, (size_t)elen);
            wr32(dst + out + 20, n);
            out += elen;
            ++written;
        }
        off += len;
    }
    int32_t length = (int32_t)(out - NUCLIB_HEADER_SIZE);
    write_header(dst, length, written);
    if (nuclib_check_library(dst, (int)out) != 1) return -1;
    if (packed_length) *packed_length = (int)out;
    return 0;
}

// Entry e goes to slot e and entries past NUCLIB_SLOTS are dropped. A source entry with tag 0
// leaves its slot zeroed, which reads back as empty.
int nuclib_uncompress(const void *packed, int packed_length, void *fixed, int fixed_room)
{
    const uint8_t *src = static_cast<const uint8_t *>(packed);
    uint8_t *dst = static_cast<uint8_t *>(fixed);
    if (!header_ok(src, packed_length) || !dst || fixed_room < NUCLIB_FIXED_SIZE) return -1;
    long long sum;
    int xr;
    int r = walk(src, packed_length, &sum, &xr);
    if (r == WALK_BAD) return -1;
    if (r == WALK_OK && !fields_match(src, sum, xr)) return -1;

    std::memset(dst, 0, NUCLIB_FIXED_SIZE);
    write_header(dst, NUCLIB_SLOTS * NUCLIB_SLOT_SIZE, NUCLIB_SLOTS);
    int32_t count = rd32(src + 16);
    long long off = NUCLIB_HEADER_SIZE;
    for (int32_t e = 0; e < count && e < NUCLIB_SLOTS; ++e) {
        long long len = entry_length(src, packed_length, off);
        if (len < 0) return -1;
        uint8_t *slot = dst + NUCLIB_HEADER_SIZE + (long long)e * NUCLIB_SLOT_SIZE;
        if (rd32(src + off) == NUCLIB_ENTRY_TAG) {
            long long n = len < NUCLIB_SLOT_SIZE ? len : NUCLIB_SLOT_SIZE;
            std::memcpy(slot, src + off, (size_t)n);
            // The slot claims its full line count, so its length equals the slot stride; the
            // zeroed energies behind the copied lines mark the end for nuclib_compress.
            wr32(slot + 20, NUCLIB_SLOT_LINES);
        }
        off += len;
    }
    return nuclib_check_library(dst, NUCLIB_FIXED_SIZE) == 1 ? 0 : -1;
}

// Steps through the entries from the header, so the cost grows with index. The pointer refers into
// the image and lives no longer than it; it may be unaligned or point to an empty slot with tag 0.
const nuclide_entry *get_nuclide(const void *image, int size, int index)
{
    const uint8_t *img = static_cast<const uint8_t *>(image);
    if (!img || size < NUCLIB_HEADER_SIZE || index < 0) return nullptr;
    if (index >= rd32(img + 16)) return nullptr;
    long long off = NUCLIB_HEADER_SIZE;
    for (int e = 0;; ++e) {
        long long len = entry_length(img, size, off);
        if (len < 0) return nullptr;
        if (e == index) return reinterpret_cast<const nuclide_entry *>(img + off);
        off += len;
    }
}

// Copies the line out because the entry may be unaligned. j is not checked and must lie from 0 to
// the entry's line count minus 1.
nuclide_line nuclide_get_line(const nuclide_entry *entry, int j)
{
    nuclide_line l;
    std::memcpy(&l, reinterpret_cast<const uint8_t *>(entry) + NUCLIB_ENTRY_HEAD_SIZE + 8LL * j,
                sizeof l);
    return l;
}
