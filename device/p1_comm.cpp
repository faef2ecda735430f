#include "device/p1_comm.h"

#include "device/early_cmd.h"

#include <cstring>

using namespace early_cmd;

namespace {

const char kModule[] = "P1";
const int kTimeout = P1_TIMEOUT_MS;

int plain(int conn, int code, int wait) { return send(conn, code, nullptr, 0, nullptr, 0, nullptr, kTimeout, wait); }

int get_i16(int conn, int code, int16_t *value, int wait)
{
    if (!value) return -2;
    uint8_t b[2] = {0};
    int r = get_fixed(kModule, conn, code, nullptr, 0, b, 2, kTimeout, wait);
    if (r == PXX_RESULT_OK && wait) *value = int16_t(get16(b));
    return r;
}

} // namespace

int P1_Get_SW_Version(int conn, char *version, int wait)
{
    if (!version) return -2;
    std::memset(version, 0, P1_FW_VERSION_LEN);
    return send(conn, P1_CMD_GET_SW_VERSION, nullptr, 0, version, P1_FW_VERSION_LEN, nullptr, kTimeout,
                read_wait(wait));
}

int P1_Get_Param(int conn, P1_param *param, int wait)
{
    if (!param) return -2;
    std::memset(param, 0, sizeof *param);
    return get_fixed(kModule, conn, P1_CMD_GET_PARAM, nullptr, 0, param, int(sizeof *param), kTimeout, read_wait(wait));
}

int P1_Set_Param(int conn, const P1_param *param, int wait)
{
    if (!param) return -2;
    return send(conn, P1_CMD_SET_PARAM, param, int(sizeof *param), nullptr, 0, nullptr, kTimeout, wait);
}

int P1_Test_XRAM(int conn, int wait) { return plain(conn, P1_CMD_TEST_XRAM, wait); }

int P1_Start_Meas(int conn, uint16_t time, uint16_t flag, int wait)
{
    uint8_t b[4];
    put16(put16(b, time), flag);
    return send(conn, P1_CMD_START_MEAS, b, 4, nullptr, 0, nullptr, kTimeout, wait);
}

int P1_Stop_Meas(int conn, int wait) { return plain(conn, P1_CMD_STOP_MEAS, wait); }
int P1_Start_12bit(int conn, uint16_t value, int wait) { return send16(conn, P1_CMD_START_12BIT, value, kTimeout, wait); }
int P1_Buzzer_Test(int conn, int wait) { return plain(conn, P1_CMD_BUZZER_TEST, wait); }

int P1_Button_Test(int conn, const void *data, int length, void *reply, int reply_size, int *reply_len, int wait)
{
    if (length < 0 || (length > 0 && !data) || reply_size < 0 || (reply_size > 0 && !reply)) return -2;
    int n = 0;
    int r = send(conn, P1_CMD_BUTTON_TEST, data, length, reply, reply_size, &n, kTimeout, wait);
    if (reply_len) *reply_len = (r == PXX_RESULT_OK && wait) ? n : 0;
    return r;
}

int P1_Set_LLDiscr(int conn, uint16_t value, int wait) { return send16(conn, P1_CMD_SET_LLDISCR, value, kTimeout, wait); }
int P1_Set_OffsetADC(int conn, uint16_t value, int wait) { return send16(conn, P1_CMD_SET_OFFSET_ADC, value, kTimeout, wait); }
int P1_Set_High_Voltage(int conn, uint16_t value, int wait)
{
    return send16(conn, P1_CMD_SET_HIGH_VOLTAGE, value, kTimeout, wait);
}
int P1_Get_High_Voltage(int conn, int16_t *value, int wait)
{
    return get_i16(conn, P1_CMD_GET_HIGH_VOLTAGE, value, read_wait(wait));
}

int P1_Set_Backlight(int conn, int8_t value, int wait)
{
    uint8_t b = uint8_t(value);
    return send(conn, P1_CMD_SET_BACKLIGHT, &b, 1, nullptr, 0, nullptr, kTimeout, wait);
}

int P1_Get_4_Voltage(int conn, int16_t values[4], int wait)
{
    if (!values) return -2;
    uint8_t b[8] = {0};
    int r = get_fixed(kModule, conn, P1_CMD_GET_4_VOLTAGE, nullptr, 0, b, 8, kTimeout, read_wait(wait));
    if (r == PXX_RESULT_OK && wait)
        for (int i = 0; i < 4; ++i) values[i] = int16_t(get16(b + 2 * i));
    return r;
}

int P1_Get_Temperature(int conn, uint16_t *tenths, int wait)
{
    if (!tenths) return -2;
    uint8_t b[P1_TEMPERATURE_REPLY_MAX] = {0};
    int r =
        get_record(kModule, conn, P1_CMD_GET_TEMPERATURE, nullptr, 0, b, int(sizeof b), 2, kTimeout, read_wait(wait));
    if (r == PXX_RESULT_OK && wait) *tenths = get16(b);
    return r;
}

int P1_Get_Voltage(int conn, int16_t *value, int wait)
{
    return get_i16(conn, P1_CMD_GET_VOLTAGE, value, read_wait(wait));
}
int P1_Get_Current(int conn, int16_t *value, int wait)
{
    return get_i16(conn, P1_CMD_GET_CURRENT, value, read_wait(wait));
}
int P1_Get_Accum_Current(int conn, int16_t *value, int wait)
{
    return get_i16(conn, P1_CMD_GET_ACCUM_CURRENT, value, read_wait(wait));
}
