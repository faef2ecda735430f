/*
 * Gathers the link library's helpers for checksums, block copies, bounded text, a clock and strict
 * number parsing. Both parsers check the characters before calling the C library, which would also
 * take leading blanks and, for hexadecimal, a sign or "0x". They write *out on success alone.
 */
#include "link/utils.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t utils_xor(const uint8_t *p, size_t len)
{
    uint8_t x = 0;
    for (size_t i = 0; i < len; ++i) x ^= p[i];
    return x;
}

namespace {
// Below the size from which the C library turns to the string instruction; read as a
// variable, so that the compiler does not inline a piece as that instruction either.
volatile size_t copy_piece = 2048;
} // namespace

void utils_copy(void *dst, const void *src, size_t len)
{
    // The blocks must not overlap, as each piece goes through memcpy. 5000 bytes go as 2048, 2048
    // and 904.
    const size_t piece = copy_piece;
    uint8_t *d = static_cast<uint8_t *>(dst);
    const uint8_t *s = static_cast<const uint8_t *>(src);
    while (len > 0) {
        const size_t n = len < piece ? len : piece;
        std::memcpy(d, s, n);
        d += n;
        s += n;
        len -= n;
    }
}

int utils_copy_text(char *dst, size_t cap, const char *src)
{
    if (!dst || cap == 0) return -1;
    if (!src) src = "";
    size_t n = std::strlen(src);
    // The terminator needs room too: with cap 4, "abc" fits, while "abcd" is cut to "abc" and
    // gives -1.
    if (n >= cap) {
        std::memcpy(dst, src, cap - 1);
        dst[cap - 1] = 0;
        return -1;
    }
    std::memcpy(dst, src, n + 1);
    return 0;
}

int64_t utils_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int utils_parse_int(const char *text, long lo, long hi, long *out)
{
    if (!text || !*text) return -1;
    const char *p = text;
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return -1;
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(text, &end, 10);
    // *end finds trailing text: "12x" stops at the x and is refused.
    if (errno == ERANGE || *end != 0 || v < lo || v > hi) return -1;
    *out = v;
    return 0;
}

int utils_parse_hex(const char *text, unsigned long hi, unsigned long *out)
{
    if (!text || !*text) return -1;
    for (const char *p = text; *p; ++p) {
        char c = *p;
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return -1;
    }
    errno = 0;
    char *end = nullptr;
    unsigned long v = std::strtoul(text, &end, 16);
    if (errno == ERANGE || *end != 0 || v > hi) return -1;
    *out = v;
    return 0;
}
