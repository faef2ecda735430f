/*
 * Builds the commands for the P2 board and unpacks the replies. Setters and actions go through
 * send, send16 or plain, and the P2_Get_ functions pass their wait flag through read_wait first.
 * Fixed-size replies come through get_fixed into a local byte buffer, or straight into the
 * caller's record in P2_Get_Param, and 16-bit values are then taken out with get16. The functions
 * keep no state between calls, and missing required buffers are turned down with -2 before
 * anything is sent.
 */
#include "device/p2_comm.h"

#include "device/early_cmd.h"

#include <cstring>

using namespace early_cmd;

namespace {

const char kModule[] = "P2";
const int kTimeout = P2_TIMEOUT_MS;

// For commands with neither payload nor reply data; the result code is the whole answer. The
// time-out is a parameter because the table commands need far longer than kTimeout.
int plain(int conn, int code, int timeout_ms, int wait)
{
    return send(conn, code, nullptr, 0, nullptr, 0, nullptr, timeout_ms, wait);
}

// Shared by the 16-bit queries. The reply lands in a local buffer first, so *value keeps its old
// content unless the command succeeded and wait was nonzero.
int get_u16(int conn, int code, uint16_t *value, int wait)
{
    if (!value) return -2;
    uint8_t b[2] = {0};
    int r = get_fixed(kModule, conn, code, nullptr, 0, b, 2, kTimeout, wait);
    if (r == PXX_RESULT_OK && wait) *value = get16(b);
    return r;
}

} // namespace

int P2_Get_SW_Version(int conn, char *version, int wait)
{
    if (!version) return -2;
    // A version of the full 8 characters fills the buffer and leaves no terminating zero, so
    // callers must bound their reads by P2_FW_VERSION_LEN.
    std::memset(version, 0, P2_FW_VERSION_LEN);
    return send(conn, P2_CMD_GET_SW_VERSION, nullptr, 0, version, P2_FW_VERSION_LEN, nullptr, kTimeout,
                read_wait(wait));
}

int P2_Test_USB(int conn, const void *data, int length, uint8_t *reply, int *reply_len, int wait)
{
    // Null data is accepted when length is 0, which sends an empty test payload.
    if (length < 0 || (length > 0 && !data)) return -2;
    uint8_t b = 0;
    int n = 0;
    int r = send(conn, P2_CMD_TEST_USB, data, length, &b, 1, &n, kTimeout, wait);
    if (r == PXX_RESULT_OK && wait) {
        // An empty reply leaves *reply alone but still reports a length of 0, so a caller who
        // needs the byte has to look at *reply_len.
        if (reply && n > 0) *reply = b;
        if (reply_len) *reply_len = n;
    }
    return r;
}

int P2_Get_Offset_ADC0(int conn, uint16_t *raw, int wait)
{
    return get_u16(conn, P2_CMD_GET_OFFSET_ADC0, raw, read_wait(wait));
}
int P2_Set_Offset_ADC0(int conn, uint16_t value, int wait)
{
    return send16(conn, P2_CMD_SET_OFFSET_ADC0, value, kTimeout, wait);
}

int P2_Get_Gain_ADC0(int conn, int32_t *raw, int wait)
{
    if (!raw) return -2;
    uint8_t b[4] = {0};
    int r = get_fixed(kModule, conn, P2_CMD_GET_GAIN_ADC0, nullptr, 0, b, 4, kTimeout, read_wait(wait));
    // The gain is read as 32 bits and reinterpreted as signed, so FF FF FF FF gives -1, whereas
    // the setter takes just 16 bits.
    if (r == PXX_RESULT_OK && wait) *raw = int32_t(get32(b));
    return r;
}

int P2_Set_Gain_ADC0(int conn, uint16_t value, int wait) { return send16(conn, P2_CMD_SET_GAIN_ADC0, value, kTimeout, wait); }
int P2_Get_LLDiscr(int conn, uint16_t *raw, int wait)
{
    return get_u16(conn, P2_CMD_GET_LLDISCR, raw, read_wait(wait));
}

int P2_Set_LLDiscr(int conn, const uint8_t value[2], int wait)
{
    // The two bytes go out in the order the caller put them; unlike the send16 setters, no
    // conversion from a number happens here.
    if (!value) return -2;
    return send(conn, P2_CMD_SET_LLDISCR, value, 2, nullptr, 0, nullptr, kTimeout, wait);
}

int P2_Get_High_Voltage(int conn, uint16_t *raw, int wait)
{
    return get_u16(conn, P2_CMD_GET_HIGH_VOLTAGE, raw, read_wait(wait));
}
int P2_Set_High_Voltage(int conn, uint16_t value, int wait)
{
    return send16(conn, P2_CMD_SET_HIGH_VOLTAGE, value, kTimeout, wait);
}

int P2_Get_Param(int conn, P2_param_all *param, int wait)
{
    if (!param) return -2;
    // The caller's record is cleared before the request, so its earlier content is lost even when
    // the command fails. Read into a scratch copy if the old values matter.
    std::memset(param, 0, sizeof *param);
    return get_fixed(kModule, conn, P2_CMD_GET_PARAM, nullptr, 0, param, int(sizeof *param), kTimeout, read_wait(wait));
}

int P2_Get_ADC0(int conn, uint16_t *raw, int wait) { return get_u16(conn, P2_CMD_GET_ADC0, raw, read_wait(wait)); }
int P2_Test_XRAM(int conn, int wait) { return plain(conn, P2_CMD_TEST_XRAM, kTimeout, wait); }
int P2_Get_Temperature(int conn, uint16_t *tenths, int wait)
{
    return get_u16(conn, P2_CMD_GET_TEMPERATURE, tenths, read_wait(wait));
}

int P2_Get_3_Voltage(int conn, uint16_t raw[3], int wait)
{
    if (!raw) return -2;
    uint8_t b[6] = {0};
    int r = get_fixed(kModule, conn, P2_CMD_GET_3_VOLTAGE, nullptr, 0, b, 6, kTimeout, read_wait(wait));
    // Each value takes two bytes: raw[2] comes from b[4] and b[5]. On failure the three outputs
    // stay as they were.
    if (r == PXX_RESULT_OK && wait)
        for (int i = 0; i < 3; ++i) raw[i] = get16(b + 2 * i);
    return r;
}

int P2_Start_Meas(int conn, uint16_t time, int wait) { return send16(conn, P2_CMD_START_MEAS, time, kTimeout, wait); }

int P2_Set_Param(int conn, const P2_param_all *param, int wait)
{
    if (!param) return -2;
    int r = send(conn, P2_CMD_SET_PARAM, param, int(sizeof *param), nullptr, 0, nullptr, kTimeout, wait);
    // The second command depends on the first. If 1022 then fails, the board has already accepted
    // 1021, so an error does not mean that nothing changed.
    if (r != PXX_RESULT_OK) return r;
    uint8_t second[sizeof(P2_param_all)] = {0};
    // The 1022 payload keeps the full 128-byte size, but the actual block moves to the front:
    // bytes 0..63 hold it and bytes 64..127 stay zero.
    std::memcpy(second, &param->actual, sizeof param->actual);
    return send(conn, P2_CMD_SET_PARAM_ACTUAL, second, int(sizeof second), nullptr, 0, nullptr, kTimeout, wait);
}

int P2_LUT_LIN(int conn, int wait) { return plain(conn, P2_CMD_LUT_LIN, P2_LUT_TIMEOUT_MS, wait); }
int P2_LUT_SQ(int conn, int wait) { return plain(conn, P2_CMD_LUT_SQ, P2_LUT_SQ_TIMEOUT_MS, wait); }
int P2_Stop_Meas(int conn, int wait) { return plain(conn, P2_CMD_STOP_MEAS, kTimeout, wait); }

int P2_Set_LUT(int conn, uint16_t address, const uint8_t *data, uint16_t *reply, int wait)
{
    // The payload is 514 bytes: the address in the first two, then the 512 data bytes, which stay
    // zero when data is null.
    uint8_t b[2 + P2_LUT_BLOCK_LEN] = {0};
    put16(b, address);
    if (data) std::memcpy(b + 2, data, P2_LUT_BLOCK_LEN);
    uint8_t rep[2] = {0};
    int r = get_fixed(kModule, conn, P2_CMD_SET_LUT, b, int(sizeof b), rep, 2, P2_LUT_TIMEOUT_MS, wait);
    // A caller may pass a null reply and still learn from the result whether the block was
    // accepted.
    if (r == PXX_RESULT_OK && wait && reply) *reply = get16(rep);
    return r;
}

int P2_get_LUT_chsum(int conn, uint16_t *checksum, int wait)
{
    return get_u16(conn, P2_CMD_GET_LUT_CHSUM, checksum, read_wait(wait));
}
int P2_scan(int conn, uint16_t value, int wait) { return send16(conn, P2_CMD_SCAN, value, kTimeout, wait); }
int P2_Start_16bit(int conn, uint16_t value, int wait) { return send16(conn, P2_CMD_START_16BIT, value, kTimeout, wait); }
int P2_Get_Offset_Calibration(int conn, uint16_t *value, int wait)
{
    return get_u16(conn, P2_CMD_GET_OFFSET_CALIBRATION, value, read_wait(wait));
}
int P2_Get_Gain_Calibration(int conn, uint16_t *value, int wait)
{
    return get_u16(conn, P2_CMD_GET_GAIN_CALIBRATION, value, read_wait(wait));
}
int P2_set_linearity_calibration(int conn, int wait)
{
    return plain(conn, P2_CMD_SET_LINEARITY_CALIBRATION, kTimeout, wait);
}
