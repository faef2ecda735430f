#ifndef ORVANE_DEVICE_EARLY_CMD_H
#define ORVANE_DEVICE_EARLY_CMD_H

// Shared by the common and early generations' command sets (not a public
// interface): requests with bus address 0, so that the header carries the time-out;
// replies that fill records; little-endian packing of request payloads.

#include "device/read_wait.h"
#include "link/log.h"
#include "link/pxx_comm.h"

#include <cstdint>
#include <cstring>

namespace early_cmd {

inline int send(int conn, int code, const void *payload, int payload_len, void *reply, int reply_size,
                int *reply_len, int timeout_ms, int wait, int *value = nullptr, int *status = nullptr)
{
    return PXX_send_cmd(conn, code, 0, payload, payload_len, reply, reply_size, reply_len, value, status,
                        timeout_ms, wait);
}

// A request whose reply fills `record` (at most `size` bytes; *got receives how many
// arrived). A reply shorter than `need` bytes did not bring the record: result 1.
inline int get_record(const char *module, int conn, int code, const void *payload, int payload_len,
                      void *record, int size, int need, int timeout_ms, int wait, int *got = nullptr)
{
    int n = 0;
    int r = send(conn, code, payload, payload_len, record, size, &n, timeout_ms, wait);
    if (got) *got = (r == PXX_RESULT_OK && wait) ? n : 0;
    if (r == PXX_RESULT_OK && wait && n < need) {
        log_write(module, "%d:Reply to %d has %d bytes, %d expected\n", conn, code, n, need);
        return PXX_RESULT_REFUSED;
    }
    return r;
}

inline int get_fixed(const char *module, int conn, int code, const void *payload, int payload_len,
                     void *record, int size, int timeout_ms, int wait)
{
    return get_record(module, conn, code, payload, payload_len, record, size, size, timeout_ms, wait);
}

inline uint8_t *put16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    return p + 2;
}

inline uint8_t *put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    return p + 4;
}

inline uint8_t *putf(uint8_t *p, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return put32(p, u);
}

inline uint16_t get16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A command whose payload is one 16- or 32-bit value.
inline int send16(int conn, int code, uint16_t v, int timeout_ms, int wait)
{
    uint8_t b[2];
    put16(b, v);
    return send(conn, code, b, 2, nullptr, 0, nullptr, timeout_ms, wait);
}

inline int send32(int conn, int code, uint32_t v, int timeout_ms, int wait)
{
    uint8_t b[4];
    put32(b, v);
    return send(conn, code, b, 4, nullptr, 0, nullptr, timeout_ms, wait);
}

} // namespace early_cmd

#endif
