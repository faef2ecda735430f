#include "device/p4_comm.h"

#include "device/early_cmd.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

using namespace early_cmd;

// Offsets the parameter page and the log pages rely on.
static_assert(offsetof(P4_params, C) == 44 && offsetof(P4_params, rois) == 104, "P4_params layout");
static_assert(offsetof(P4_params, q) == 152 && offsetof(P4_params, a3) == 236, "P4_params layout");
static_assert(offsetof(P4_params, bt_gps_addr) == 272 && offsetof(P4_params, K_roi_from) == 300, "P4_params layout");
static_assert(offsetof(P4_params, dose_calib) == 332 && offsetof(P4_params, gps_pin) == 346, "P4_params layout");
static_assert(offsetof(P4_params, identify_time) == 364 && offsetof(P4_params, lin_params) == 388, "P4_params layout");
static_assert(offsetof(P4_params, gm_dose_calib) == 416 && offsetof(P4_params, user_nuclib) == 444, "P4_params layout");
static_assert(offsetof(P4_params, display_flags) == 460 && offsetof(P4_params, nai_dose_corr_a) == 472, "P4_params layout");
static_assert(offsetof(P4_params, reacquire_only_cps) == 484 && offsetof(P4_params, remainder) == 488, "P4_params layout");
static_assert(offsetof(P4_stab_log_entry, result) == 32 && offsetof(P4_stab_log_entry, has_spectrum) == 44, "P4 stab");
static_assert(offsetof(P4_stab_log_entry, live_time) == 72 && offsetof(P4_stab_log_entry, counts) == 96, "P4 stab");
static_assert(offsetof(P4_survey_log_entry, gps) == 16 && offsetof(P4_survey_log_entry, samples) == 36, "P4 survey");
static_assert(offsetof(P4_assay_log_entry, gps) == 76 && offsetof(P4_assay_log_entry, highlight) == 108, "P4 assay");
static_assert(offsetof(P4_assay_log_entry, C) == 180 && offsetof(P4_assay_log_entry, counts) == 252, "P4 assay");
static_assert(offsetof(P4_ident_log_entry, gps) == 44 && offsetof(P4_ident_log_entry, stabilized) == 84, "P4 ident");
static_assert(offsetof(P4_ident_log_entry, peaks) == 96 && offsetof(P4_ident_log_entry, nuclides) == 996, "P4 ident");
static_assert(offsetof(P4_ident_log_entry, dose_rate) == 1476 && offsetof(P4_ident_log_entry, neutrons) == 1482, "P4 ident");
static_assert(offsetof(P4_spect_log_entry, meas_time) == 24 && offsetof(P4_spect_log_entry, counts) == 52, "P4 spect");

namespace {

const char kModule[] = "P4";
const int kShort = 2000;  // most commands
const int kLong = 5000;   // counts and the larger log entries

int plain(int conn, int code, int wait) { return send(conn, code, nullptr, 0, nullptr, 0, nullptr, kShort, wait); }

int num_entries(int conn, int code, const void *payload, int payload_len, int *count, int *position, int wait)
{
    if (!count || !position) return -2;
    uint8_t b[8] = {0};
    int r = get_fixed(kModule, conn, code, payload, payload_len, b, 8, kLong, wait);
    if (r == PXX_RESULT_OK && wait) {
        *count = int32_t(get32(b));
        *position = int32_t(get32(b + 4));
    }
    return r;
}

int entry(int conn, int code, int first, int second, int third, int words, void *record, int size, int timeout,
          int wait)
{
    if (!record) return -2;
    uint8_t b[12];
    put32(put32(put32(b, uint32_t(first)), uint32_t(second)), uint32_t(third));
    return get_fixed(kModule, conn, code, b, 4 * words, record, size, timeout, wait);
}

} // namespace

int P4_Get_Params(int conn, P4_params *params, int wait)
{
    if (!params) return -2;
    std::memset(params, 0, sizeof *params);
    return get_record(kModule, conn, P4_CMD_GET_PARAMS, nullptr, 0, params, int(sizeof *params), P4_PARAMS_WRITE_LEN,
                      kShort, read_wait(wait));
}

int P4_Set_Params(int conn, const P4_params *params, int wait)
{
    if (!params) return -2;
    return send(conn, P4_CMD_SET_PARAMS, params, P4_PARAMS_WRITE_LEN, nullptr, 0, nullptr, kShort, wait);
}

int P4_Get_Status(int conn, P4_status *status, int wait)
{
    if (!status) return -2;
    return get_fixed(kModule, conn, P4_CMD_GET_STATUS, nullptr, 0, status, int(sizeof *status), kShort,
                     read_wait(wait));
}

int P4_Get_Stab_Log_Num_Entries(int conn, int *count, int *position, int wait)
{
    return num_entries(conn, P4_CMD_GET_STAB_LOG_NUM_ENTRIES, nullptr, 0, count, position, read_wait(wait));
}

int P4_Get_Stab_Log_Entry(int conn, int index, int position, int part, P4_stab_log_entry *e, int wait)
{
    return entry(conn, P4_CMD_GET_STAB_LOG_ENTRY, index, part, position, 3, e, int(sizeof *e), kShort, read_wait(wait));
}

int P4_Get_Assay_Log_Num_Entries(int conn, int *count, int *position, int wait)
{
    return num_entries(conn, P4_CMD_GET_ASSAY_LOG_NUM_ENTRIES, nullptr, 0, count, position, read_wait(wait));
}

int P4_Get_Assay_Log_Entry(int conn, int index, int position, int part, P4_assay_log_entry *e, int wait)
{
    return entry(conn, P4_CMD_GET_ASSAY_LOG_ENTRY, index, part, position, 3, e, int(sizeof *e), kLong, read_wait(wait));
}

int P4_Clear_Logs(int conn, int mask, int wait) { return send32(conn, P4_CMD_CLEAR_LOGS, uint32_t(mask), 50000, wait); }

int P4_Get_Survey_Log_Num_Entries(int conn, int *count, int *position, int wait)
{
    return num_entries(conn, P4_CMD_GET_SURVEY_LOG_NUM_ENTRIES, nullptr, 0, count, position, read_wait(wait));
}

int P4_Get_Survey_Log_Entry(int conn, int index, int position, P4_survey_log_entry *e, int wait)
{
    return entry(conn, P4_CMD_GET_SURVEY_LOG_ENTRY, index, position, 0, 2, e, int(sizeof *e), kLong, read_wait(wait));
}

int P4_Get_Spect_Log_Num_Entries(int conn, int selector, int *count, int *position, int wait)
{
    uint8_t b[4];
    put32(b, uint32_t(selector));
    return num_entries(conn, P4_CMD_GET_SPECT_LOG_NUM_ENTRIES, b, 4, count, position, read_wait(wait));
}

int P4_Get_Spect_Log_Entry(int conn, int index, int position, int part, P4_spect_log_entry *e, int wait)
{
    return entry(conn, P4_CMD_GET_SPECT_LOG_ENTRY, position, index, part, 3, e, int(sizeof *e), kShort,
                 read_wait(wait));
}

int P4_Get_Log_List(int conn, P4_log_list *list, int wait)
{
    if (!list) return -2;
    return get_fixed(kModule, conn, P4_CMD_GET_LOG_LIST, nullptr, 0, list, int(sizeof *list), kShort, read_wait(wait));
}

int P4_Set_Log_List(int conn, const P4_log_list *list, int wait)
{
    if (!list) return -2;
    return send(conn, P4_CMD_SET_LOG_LIST, list, int(sizeof *list), nullptr, 0, nullptr, kShort, wait);
}

int P4_Get_GPS_Coords(int conn, P4_gps_position *position, int wait)
{
    if (!position) return -2;
    return get_fixed(kModule, conn, P4_CMD_GET_GPS_COORDS, nullptr, 0, position, int(sizeof *position), kShort,
                     read_wait(wait));
}

int P4_Get_Ident_Log_Num_Entries(int conn, int *count, int *position, int wait)
{
    return num_entries(conn, P4_CMD_GET_IDENT_LOG_NUM_ENTRIES, nullptr, 0, count, position, read_wait(wait));
}

int P4_Get_Ident_Log_Entry(int conn, int index, int position, int part, P4_ident_log_entry *ident,
                           P4_spect_log_entry *spect, int wait)
{
    if (part == 0)
        return entry(conn, P4_CMD_GET_IDENT_LOG_ENTRY, index, part, position, 3, ident, int(sizeof *ident), kLong,
                     read_wait(wait));
    return entry(conn, P4_CMD_GET_IDENT_LOG_ENTRY, index, part, position, 3, spect, int(sizeof *spect), kLong,
                 read_wait(wait));
}

int P4_Send_Event(int conn, int event, int wait) { return send32(conn, P4_CMD_SEND_EVENT, uint32_t(event), kShort, wait); }
int P4_PMT_Off(int conn, int flag, int wait) { return send32(conn, P4_CMD_PMT_OFF, uint32_t(flag), kShort, wait); }

int P4_Get_Screen(int conn, uint8_t screen[P4_SCREEN_LEN], int wait)
{
    if (!screen) return -2;
    return get_fixed(kModule, conn, P4_CMD_GET_SCREEN, nullptr, 0, screen, P4_SCREEN_LEN, kShort, read_wait(wait));
}

int P4_Clear_Nuc_Lib(int conn, int wait) { return plain(conn, P4_CMD_CLEAR_NUC_LIB, wait); }

int P4_Write_Nuc_Lib(int conn, uint16_t offset, uint16_t length, const uint8_t *data, int wait)
{
    if (length > P4_NUC_LIB_CHUNK_MAX) return -1;
    if (length > 0 && !data) return -2;
    uint8_t b[4 + P4_NUC_LIB_CHUNK_MAX];
    put16(put16(b, offset), length);
    if (length > 0) std::memcpy(b + 4, data, length);
    return send(conn, P4_CMD_WRITE_NUC_LIB, b, 4 + length, nullptr, 0, nullptr, kShort, wait);
}

int P4_Read_Nuc_Lib(int conn, uint16_t offset, uint16_t length, uint8_t *buffer, int size, int *got, int wait)
{
    if (size < 0 || (size > 0 && !buffer)) return -2;
    uint8_t b[4];
    put16(put16(b, offset), length);
    return get_record(kModule, conn, P4_CMD_READ_NUC_LIB, b, 4, buffer, size, 0, kShort, read_wait(wait), got);
}

int P4_Test_Nuc_Lib(int conn, int wait) { return plain(conn, P4_CMD_TEST_NUC_LIB, wait); }

int P4_Get_AirSpect_Log_Num_Entries(int conn, int *count, int *position, int wait)
{
    return num_entries(conn, P4_CMD_GET_AIRSPECT_LOG_NUM_ENTRIES, nullptr, 0, count, position, read_wait(wait));
}

int P4_Get_AirSpect_Log_Entry(int conn, int index, int position, P4_airspect_log_entry *e, int wait)
{
    return entry(conn, P4_CMD_GET_AIRSPECT_LOG_ENTRY, index, position, 0, 2, e, int(sizeof *e), kShort,
                 read_wait(wait));
}

int P4_Memory_Usage(int conn, int *used, uint8_t *text, int size, int wait)
{
    if (!used || !text || size < 0) return -2;
    uint8_t b[P4_MEMORY_REPLY_MAX];
    int got = 0;
    int r =
        get_record(kModule, conn, P4_CMD_MEMORY_USAGE, nullptr, 0, b, int(sizeof b), 1, kShort, read_wait(wait), &got);
    if (r != PXX_RESULT_OK || !wait) return r;
    *used = int8_t(b[0]);
    const int room = std::min(size, P4_MEMORY_TEXT_MAX);
    const int n = std::max(0, std::min(room, got - 4));
    std::memset(text, 0, size_t(room));
    if (n > 0) std::memcpy(text, b + 4, size_t(n));
    return r;
}
