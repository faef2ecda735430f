/*
 * Frames the P3 commands and checks their replies. Queries with a fixed record go through
 * get_record, while text, flash and action commands call early_cmd::send directly with time-outs
 * from 1 to 180 seconds. Multi-byte numbers built here are laid out low byte first. Nothing is
 * remembered between calls, and buffers belong to the caller throughout.
 */
#include "device/p3_comm.h"

#include "device/early_cmd.h"
#include "link/log.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// A command whose reply is a fixed record: one that arrives short did not succeed.
int get_record(int conn, int code, void *record, int size, int timeout_ms, int wait)
{
    return early_cmd::get_fixed("P3", conn, code, nullptr, 0, record, size, timeout_ms, wait);
}

} // namespace

int P3_get_fw_version(int conn, char *version, int wait)
{
    // A null version still sends the query, with a receive size of 0. Eight characters fill the
    // buffer without a terminator.
    if (version) std::memset(version, 0, P3_FW_VERSION_LEN);
    return early_cmd::send(conn, P3_CMD_GET_FW_VERSION, nullptr, 0, version, version ? P3_FW_VERSION_LEN : 0, nullptr,
                           1000, read_wait(wait));
}

// The ordinary command time-out, as every read of the serial number waits.
int P3_get_serial(int conn, char *serial, int wait) { return P3_read_serial(conn, serial, 1000, wait); }

int P3_read_serial(int conn, char *serial, int timeout_ms, int wait)
{
    // Nine bytes are cleared but at most eight received, so the text always ends in a zero.
    if (serial) std::memset(serial, 0, P3_SERIAL_LEN + 1);
    return early_cmd::send(conn, P3_CMD_GET_SERIAL, nullptr, 0, serial, serial ? P3_SERIAL_LEN : 0, nullptr, timeout_ms,
                           read_wait(wait));
}

int P3_set_serial(int conn, const char *serial, int wait)
{
    if (!serial) return -2;
    // Exactly 8 bytes are read from serial, whatever its text length, so a shorter text must sit
    // in a padded buffer of at least 8.
    return early_cmd::send(conn, P3_CMD_SET_SERIAL, serial, P3_SERIAL_LEN, nullptr, 0, nullptr, 1500, wait);
}

int P3_get_time(int conn, P3_time *time, int wait)
{
    if (!time) return -2;
    // Receiving into a local record keeps the caller's clock value unchanged when the command
    // fails or is not waited for.
    P3_time t{};
    int r = get_record(conn, P3_CMD_GET_TIME, &t, int(sizeof t), 1000, read_wait(wait));
    if (r == PXX_RESULT_OK && wait) *time = t;
    return r;
}

int P3_set_time(int conn, const P3_time *time, int wait)
{
    if (!time) return -2;
    // The packed structure goes out as it lies in memory, so its field order and sizes are part of
    // the protocol.
    return early_cmd::send(conn, P3_CMD_SET_TIME, time, int(sizeof *time), nullptr, 0, nullptr, 1000, wait);
}

int P3_get_model_rev(int conn, uint32_t *rev, int wait)
{
    if (!rev) return -2;
    uint8_t b[4] = {0};
    int r = get_record(conn, P3_CMD_GET_MODEL_REV, b, int(sizeof b), 1000, read_wait(wait));
    if (r == PXX_RESULT_OK && wait) *rev = early_cmd::get32(b);
    return r;
}

int P3_set_model_rev(int conn, uint32_t rev, int wait)
{
    return early_cmd::send32(conn, P3_CMD_SET_MODEL_REV, rev, 1000, wait);
}

int P3_erase_ext_flash(int conn, int *value, int wait)
{
    int v = 0;
    int r = early_cmd::send(conn, P3_CMD_ERASE_EXT_FLASH, nullptr, 0, nullptr, 0, nullptr, 180000, wait, &v);
    // A refused erase still delivers the value from its reply. Without a wait, without a reply or
    // after a negative result there is none, and 0 is stored.
    if (value) *value = (wait && r != PXX_RESULT_NO_REPLY && r >= 0) ? (v & 0xFFFF) : 0;
    return r;
}

int P3_read_ext_flash(int conn, uint16_t page, uint8_t *data, int wait)
{
    if (!data) return -2;
    uint8_t p[2] = {uint8_t(page), uint8_t(page >> 8)};
    uint8_t buf[P3_EXT_FLASH_READ_LEN];
    int got = 0;
    int r = early_cmd::send(conn, P3_CMD_READ_EXT_FLASH, p, int(sizeof p), buf, int(sizeof buf), &got, 1000,
                            read_wait(wait));
    if (r == PXX_RESULT_OK && wait) {
        // A short page counts as refused, and since it arrived in the local buffer, none of it
        // reaches data.
        if (got < int(sizeof buf)) {
            log_write("P3", "%d:Flash page %u arrived with %d bytes\n", conn, unsigned(page), got);
            return PXX_RESULT_REFUSED;
        }
        std::memcpy(data, buf, sizeof buf);
    }
    return r;
}

int P3_write_ext_flash(int conn, uint16_t page, const uint8_t *data, unsigned length, int wait)
{
    // This limit must come first: it also keeps length + 2 below from wrapping around.
    if (length > P3_EXT_FLASH_WRITE_MAX || (length > 0 && !data)) return -2;
    uint8_t small[2 + 512];
    uint8_t *payload = small;
    std::unique_ptr<uint8_t[]> big;
    // Up to 512 data bytes fit the stack buffer; 513 or more take the heap, which the unique_ptr
    // frees on return.
    if (length + 2 > sizeof small) {
        big.reset(new (std::nothrow) uint8_t[length + 2]);
        // An allocation failure returns -1, the same code as a write failure, with nothing sent.
        if (!big) return -1;
        payload = big.get();
    }
    payload[0] = uint8_t(page);
    payload[1] = uint8_t(page >> 8);
    if (length > 0) std::memcpy(payload + 2, data, length);
    return early_cmd::send(conn, P3_CMD_WRITE_EXT_FLASH, payload, int(length + 2), nullptr, 0, nullptr, 10000, wait);
}

int P3_flash_FW(int conn, int scrambled, uint32_t checksum, int wait)
{
    uint32_t s = scrambled ? 1u : 0u;
    // Two 32-bit words, low byte first: the flag, with any nonzero scrambled sent as 1, then the
    // checksum. 0x12345678 goes out as 78 56 34 12.
    uint8_t b[8] = {uint8_t(s), 0, 0, 0, uint8_t(checksum), uint8_t(checksum >> 8), uint8_t(checksum >> 16),
                    uint8_t(checksum >> 24)};
    return early_cmd::send(conn, P3_CMD_FLASH_FW, b, int(sizeof b), nullptr, 0, nullptr, P3_FLASH_FW_TIMEOUT_MS, wait);
}

int P3_restart(int conn)
{
    return early_cmd::send(conn, P3_CMD_RESTART, nullptr, 0, nullptr, 0, nullptr, 1000, 0);
}
