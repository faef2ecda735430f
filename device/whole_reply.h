#ifndef ORVANE_DEVICE_WHOLE_REPLY_H
#define ORVANE_DEVICE_WHOLE_REPLY_H

// Shared by command sets whose replies are fixed records (not a public interface): the
// reply goes to a buffer of its own and reaches the caller's record only when all of
// it arrived, so a short reply leaves the record as it was.

#include "device/read_wait.h"
#include "link/log.h"
#include "link/pxx_comm.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace whole_reply {

// A request to bus address `addr`; `record` (may be null) receives the `size`-byte
// reply. A shorter reply is logged under `module` (naming the node when `node_in_log`)
// and refused. `status` (may be null) receives the reply's status word when a reply came.
inline int request(const char *module, bool node_in_log, int conn, uint16_t addr, int code, const void *payload,
                   int payload_len, void *record, int size, int timeout, int wait, int *status = nullptr)
{
    std::unique_ptr<uint8_t[]> buf;
    if (record && size > 0) {
        buf.reset(new (std::nothrow) uint8_t[size_t(size)]);
        if (!buf) return -1;
    }
    int got = 0, st = 0;
    int r = PXX_send_cmd(conn, code, addr, payload, payload_len, buf.get(), buf ? size : 0, &got, nullptr, &st,
                         timeout, wait);
    if (status) *status = (r == PXX_RESULT_OK || r == PXX_RESULT_REFUSED) && wait ? st : 0;
    if (r != PXX_RESULT_OK || !wait || !buf) return r;
    if (got < size) {
        if (node_in_log)
            log_write(module, "%d:Reply to %d from node %u has %d bytes, %d expected\n", conn, code, unsigned(addr),
                      got, size);
        else
            log_write(module, "%d:Reply to %d has %d bytes, %d expected\n", conn, code, got, size);
        return PXX_RESULT_REFUSED;
    }
    std::memcpy(record, buf.get(), size_t(size));
    return 0;
}

// A bus node's request; the log names the node.
inline int node_request(const char *module, int conn, uint16_t addr, int code, const void *payload,
                        int payload_len, void *record, int size, int timeout, int wait)
{
    return request(module, true, conn, addr, code, payload, payload_len, record, size, timeout, wait);
}

// A node's record read: nothing asked, nothing changed, so a read.
template <class T>
int node_get(const char *module, int conn, uint16_t addr, int code, T *record, int timeout, int wait)
{
    if (!record) return -2;
    return node_request(module, conn, addr, code, nullptr, 0, record, int(sizeof *record), timeout, read_wait(wait));
}

template <class T>
int node_put(const char *module, int conn, uint16_t addr, int code, const T *record, int timeout, int wait)
{
    if (!record) return -2;
    return node_request(module, conn, addr, code, record, int(sizeof *record), nullptr, 0, timeout, wait);
}

// A node's 8-byte text (8001 firmware version, 8007 serial) straight into `out` (may be
// null), cleared first so that a short reply leaves zeros after it.
inline int node_text(int conn, uint16_t addr, int code, char *out, int timeout, int wait)
{
    if (out) std::memset(out, 0, 8);
    int got = 0;
    return PXX_send_cmd(conn, code, addr, nullptr, 0, out, out ? 8 : 0, &got, nullptr, nullptr, timeout,
                        read_wait(wait));
}

// The firmware commands of a node: 8100 erases the external flash (a 4-byte answer),
// 8101 reads a 64-byte block of it, 8102 writes one, 8103 flashes what it holds.
inline int node_erase_ext_flash(const char *module, int conn, uint16_t addr, uint8_t *value, int timeout, int wait)
{
    if (!value) return -2;
    return node_request(module, conn, addr, 8100, nullptr, 0, value, 4, timeout, wait);
}

inline int node_read_ext_flash(const char *module, int conn, uint16_t addr, uint16_t block, uint8_t *data,
                               int timeout, int wait)
{
    if (!data) return -2;
    uint8_t b[2] = {uint8_t(block), uint8_t(block >> 8)};
    return node_request(module, conn, addr, 8101, b, 2, data, 64, timeout, read_wait(wait));
}

// The block number, then at most `most` bytes.
inline int node_write_ext_flash(const char *module, int conn, uint16_t addr, uint16_t block, const uint8_t *data,
                                unsigned length, unsigned most, int timeout, int wait)
{
    if (length > most || (length > 0 && !data)) return -2;
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[length + 2]);
    if (!buf) return -1;
    buf[0] = uint8_t(block);
    buf[1] = uint8_t(block >> 8);
    if (length > 0) std::memcpy(buf.get() + 2, data, length);
    return node_request(module, conn, addr, 8102, buf.get(), int(length + 2), nullptr, 0, timeout, wait);
}

inline int node_flash_fw(const char *module, int conn, uint16_t addr, uint32_t flag, uint32_t value, int wait)
{
    uint32_t w[2] = {flag, value};
    return node_request(module, conn, addr, 8103, w, 8, nullptr, 0, 30000, wait);
}

} // namespace whole_reply

#endif
