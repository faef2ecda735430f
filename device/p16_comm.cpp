/*
 * Builds the gamma probe's request payloads, sends them through the early_cmd helpers and has
 * replies placed in the caller's buffers. Bad pointers and lengths are refused with -2 before
 * anything is sent; other results come from the helpers, except that the coefficient transfers
 * reduce any failure to -1. Reads pass their wait flag through read_wait, while writes use it as
 * given. Writing the coefficient table does not commit it: P16_coeffs_commit is a separate call.
 * The energy calibration at the end is pure arithmetic and uses no connection.
 */
#include "device/p16_comm.h"

#include "device/early_cmd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace early_cmd;

namespace {

const char kModule[] = "P16";

int plain(int conn, int code, int wait) { return send(conn, code, nullptr, 0, nullptr, 0, nullptr, 1000, wait); }

int get_float(int conn, int code, float *value, int wait)
{
    if (!value) return -2;
    uint8_t b[4] = {0};
    int r = get_fixed(kModule, conn, code, nullptr, 0, b, 4, 1000, wait);
    // The value is stored only after an ok result with waiting on. Without waiting, ok does not
    // mean that a reply has come, and the zeros in b would pass for a reading.
    if (r == PXX_RESULT_OK && wait) std::memcpy(value, b, 4);
    return r;
}

int set_float(int conn, int code, float value, int wait)
{
    uint8_t b[4];
    putf(b, value);
    return send(conn, code, b, 4, nullptr, 0, nullptr, 1000, wait);
}

} // namespace

int P16_get_status(int conn, P16_status *status, int wait)
{
    if (!status) return -2;
    return get_fixed(kModule, conn, P16_CMD_GET_STATUS, nullptr, 0, status, int(sizeof *status), 1000, read_wait(wait));
}

int P16_get_params(int conn, P16_params *params, int wait)
{
    if (!params) return -2;
    return get_fixed(kModule, conn, P16_CMD_GET_PARAMS, nullptr, 0, params, int(sizeof *params), 1000, read_wait(wait));
}

int P16_set_params(int conn, const P16_params *params, int wait)
{
    if (!params) return -2;
    return send(conn, P16_CMD_SET_PARAMS, params, int(sizeof *params), nullptr, 0, nullptr, 2000, wait);
}

int P16_get_hv(int conn, float *hv, int wait) { return get_float(conn, P16_CMD_GET_HV, hv, read_wait(wait)); }
int P16_set_hv(int conn, float hv, int wait) { return set_float(conn, P16_CMD_SET_HV, hv, wait); }
int P16_get_gain(int conn, float *gain, int wait) { return get_float(conn, P16_CMD_GET_GAIN, gain, read_wait(wait)); }
int P16_set_gain(int conn, float gain, int wait) { return set_float(conn, P16_CMD_SET_GAIN, gain, wait); }
int P16_meas_start(int conn, uint32_t seconds, int wait) { return send32(conn, P16_CMD_MEAS_START, seconds, 1000, wait); }
int P16_meas_stop(int conn, int wait) { return plain(conn, P16_CMD_MEAS_STOP, wait); }
int P16_pulse_acq_start(int conn, int wait) { return plain(conn, P16_CMD_PULSE_ACQ_START, wait); }
int P16_pulse_acq_stop(int conn, int wait) { return plain(conn, P16_CMD_PULSE_ACQ_STOP, wait); }

int P16_FPGA_flash_info(int conn, P16_flash_info *info, int wait)
{
    if (!info) return -2;
    return get_fixed(kModule, conn, P16_CMD_FPGA_FLASH_INFO, nullptr, 0, info, int(sizeof *info), 1000,
                     read_wait(wait));
}

int P16_FPGA_flash_erase(int conn, uint16_t sector, int wait)
{
    // The sector fills the first two of four bytes; the initialiser makes the other two 0 instead
    // of leftover stack content.
    uint8_t b[4] = {0};
    put16(b, sector);
    return send(conn, P16_CMD_FPGA_FLASH_ERASE, b, 4, nullptr, 0, nullptr, 1000, wait);
}

int P16_FPGA_flash_write(int conn, uint16_t address, uint16_t length, const uint8_t *data, int wait)
{
    // The length limit protects b, which has room for the 4-byte header and 256 data bytes. Null
    // data is accepted only with length 0, when the header goes out alone.
    if (length > P16_FPGA_FLASH_MAX || (length > 0 && !data)) return -2;
    uint8_t b[4 + P16_FPGA_FLASH_MAX];
    put16(put16(b, address), length);
    if (length > 0) std::memcpy(b + 4, data, length);
    return send(conn, P16_CMD_FPGA_FLASH_WRITE, b, 4 + length, nullptr, 0, nullptr, 2000, wait);
}

int P16_FPGA_flash_read(int conn, uint16_t address, uint16_t length, uint8_t *data, int *got, int wait)
{
    if (length > P16_FPGA_FLASH_MAX || (length > 0 && !data)) return -2;
    uint8_t b[4];
    // The inner put16 runs first and returns the position after its two bytes, so the address
    // comes before the length.
    put16(put16(b, address), length);
    return get_record(kModule, conn, P16_CMD_FPGA_FLASH_READ, b, 4, data, length, 0, 2000, read_wait(wait), got);
}

int P16_coeffs_write(int conn, const uint8_t *table, int wait)
{
    if (!table) return -2;
    uint8_t b[4 + P16_COEFFS_CHUNK];
    // 10736 bytes make 42 chunks: indices 0 to 40 carry 256 bytes each, and index 41 carries the
    // last 240 from offset 10496.
    for (int index = 0, off = 0; off < P16_COEFFS_LEN; ++index, off += P16_COEFFS_CHUNK) {
        const int n = std::min(P16_COEFFS_CHUNK, P16_COEFFS_LEN - off);
        put16(put16(b, uint16_t(index)), uint16_t(n));
        std::memcpy(b + 4, table + off, size_t(n));
        // Chunks already sent are not taken back when a later one fails, so a retry starts again
        // from index 0.
        if (send(conn, P16_CMD_COEFFS_WRITE, b, 4 + n, nullptr, 0, nullptr, 2000, wait) != PXX_RESULT_OK) return -1;
    }
    return 0;
}

int P16_coeffs_read(int conn, uint8_t *table, int wait)
{
    if (!table) return -2;
    uint8_t b[4];
    for (int index = 0, off = 0; off < P16_COEFFS_LEN; ++index, off += P16_COEFFS_CHUNK) {
        const int n = std::min(P16_COEFFS_CHUNK, P16_COEFFS_LEN - off);
        put16(put16(b, uint16_t(index)), uint16_t(n));
        // Each chunk lands directly in the caller's table, so after a failure the earlier chunks
        // have already replaced its old content.
        if (get_fixed(kModule, conn, P16_CMD_COEFFS_READ, b, 4, table + off, n, 2000, read_wait(wait)) != PXX_RESULT_OK)
            return -1;
    }
    return 0;
}

int P16_coeffs_commit(int conn, int wait)
{
    return send(conn, P16_CMD_COEFFS_COMMIT, nullptr, 0, nullptr, 0, nullptr, 2000, wait);
}

int P16_energy_calib(float selected, float found, float exponent, float *hv, float *gain, int *changed)
{
    if (!hv || !gain || !changed) return -1;
    *changed = 0;
    if (selected == 0.0f || found == 0.0f) return -1;
    const float g = (selected / found) * *gain;
    // Both limits are included. With selected 120, found 100 and a gain of 1.0, g is 1.2 and only
    // the gain changes. A NaN fails both comparisons and goes on to the voltage path.
    if (g >= 0.5f && g <= 2.0f) {
        *gain = g;
        return 0;
    }
    // The exponent is needed only from here on, so a 0 does not prevent a correction by gain
    // alone.
    if (exponent == 0.0f) return -1;
    const double v = double(*hv) * std::pow(double(g) * double(*gain), 1.0 / double(exponent));
    const float nv = float(v);
    // The test is on the float, since a finite double can still be too large for it; a negative
    // base with a fractional power gives NaN. It precedes all three assignments, so failure leaves
    // hv and gain as they were.
    if (!std::isfinite(nv)) return -1;
    *hv = nv;
    *gain = 1.0f;
    *changed = 1;
    return 0;
}
