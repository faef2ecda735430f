#ifndef ORVANE_LINK_UTILS_H
#define ORVANE_LINK_UTILS_H

#include <cstddef>
#include <cstdint>

// Small helpers shared by the link library's modules.

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the packed device records assume a little-endian host"
#endif

inline uint16_t utils_get_u16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t utils_get_u32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void utils_put_u16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// XOR of len bytes (0 for none).
uint8_t utils_xor(const uint8_t *p, size_t len);

// memcpy for blocks of any size: a long one goes in pieces, since the C library moves
// it with a string instruction that runs at a fraction of its vector loop's speed on
// some processors (for some distances between source and destination).
void utils_copy(void *dst, const void *src, size_t len);

// Copies src into dst of cap bytes, always terminated; returns -1 (dst holding the cut
// text) when src did not fit, else 0.
int utils_copy_text(char *dst, size_t cap, const char *src);

// Milliseconds of a monotonic clock.
int64_t utils_now_ms();

// Reads a whole decimal integer (optional sign, no blanks, nothing after it) within
// [lo, hi]. Returns 0 with *out set, -1 otherwise.
int utils_parse_int(const char *text, long lo, long hi, long *out);

// The same for hexadecimal digits (no "0x").
int utils_parse_hex(const char *text, unsigned long hi, unsigned long *out);

#endif
