/*
 * Builds the payload of each HZ-4 command and hands it to the early_cmd helpers, whose result code
 * is returned unchanged. Pointer arguments are tested first, so a null one gives -2 before
 * anything is sent. Reads pass their wait flag through read_wait, while writes pass it on as it
 * is.
 */
#include "device/p7_comm.h"

#include "device/early_cmd.h"

#include <cstring>

using namespace early_cmd;

namespace {

const char kModule[] = "P7";
const int kTimeout = P7_TIMEOUT_MS;

} // namespace

int P7_get_status(int conn, P7_status *status, int wait)
{
    if (!status) return -2;
    return get_record(kModule, conn, P7_CMD_GET_STATUS, nullptr, 0, status, int(sizeof *status), 0, kTimeout,
                      read_wait(wait));
}

int P7_get_params(int conn, P7_params *params, int wait)
{
    if (!params) return -2;
    // Cleared before the request, so bytes a short reply lacks are 0; a failed command leaves the
    // record cleared as well.
    std::memset(params, 0, sizeof *params);
    // P7_PARAMS_WRITE_LEN is the least length accepted: a reply of 61 bytes gives result 1, one of
    // 62 is enough. The status request passes 0 there and has no such minimum.
    return get_record(kModule, conn, P7_CMD_GET_PARAMS, nullptr, 0, params, int(sizeof *params), P7_PARAMS_WRITE_LEN,
                      kTimeout, read_wait(wait));
}

int P7_set_params(int conn, const P7_params *params, int wait)
{
    if (!params) return -2;
    // The first 62 of the 1088 bytes go out, ending with units; reserved62 stays behind.
    return send(conn, P7_CMD_SET_PARAMS, params, P7_PARAMS_WRITE_LEN, nullptr, 0, nullptr, kTimeout, wait);
}

int P7_get_mca_params(int conn, P7_params_mca *mca, int wait)
{
    if (!mca) return -2;
    // Not cleared first, so the caller's bytes remain behind a short reply, which must still hold
    // the 12 bytes that are written back.
    return get_record(kModule, conn, P7_CMD_GET_MCA_PARAMS, nullptr, 0, mca, int(sizeof *mca), P7_MCA_PARAMS_WRITE_LEN,
                      kTimeout, read_wait(wait));
}

int P7_set_mca_params(int conn, const P7_params_mca *mca, int wait)
{
    if (!mca) return -2;
    return send(conn, P7_CMD_SET_MCA_PARAMS, mca, P7_MCA_PARAMS_WRITE_LEN, nullptr, 0, nullptr, kTimeout, wait);
}

int P7_set_measure_flags(int conn, uint8_t flags, int wait)
{
    return send(conn, P7_CMD_SET_MEASURE_FLAGS, &flags, 1, nullptr, 0, nullptr, kTimeout, wait);
}

int P7_clear_logs(int conn, uint32_t which, int wait) { return send32(conn, P7_CMD_CLEAR_LOGS, which, 30000, wait); }

int P7_get_meas_log_num_entries(int conn, int *count, int *base, int wait)
{
    if (!count || !base) return -2;
    uint8_t b[8] = {0};
    int r = get_fixed(kModule, conn, P7_CMD_GET_MEAS_LOG_NUM_ENTRIES, nullptr, 0, b, 8, 3000, read_wait(wait));
    // Without wait an ok result does not vouch for the bytes in b, so both outputs become 0 then,
    // as they do on failure.
    const bool ok = r == PXX_RESULT_OK && wait;
    *count = ok ? int32_t(get32(b)) : 0;
    *base = ok ? int32_t(get32(b + 4)) : 0;
    return r;
}

int P7_get_meas_log_entry(int conn, int index, int base, P7_meas_entry *entry, int wait)
{
    if (!entry) return -2;
    uint8_t b[8];
    // The inner put32 returns the position behind its word: index fills bytes 0 to 3, base bytes 4
    // to 7.
    put32(put32(b, uint32_t(index)), uint32_t(base));
    return get_record(kModule, conn, P7_CMD_GET_MEAS_LOG_ENTRY, b, 8, entry, int(sizeof *entry), 0, kTimeout,
                      read_wait(wait));
}

int P7_get_wp(int conn, uint32_t *word, int wait)
{
    if (!word) return -2;
    uint8_t b[4] = {0};
    int r = get_fixed(kModule, conn, P7_CMD_GET_WP, nullptr, 0, b, 4, kTimeout, read_wait(wait));
    // Unlike the entry count, the word keeps its old value when nothing usable came.
    if (r == PXX_RESULT_OK && wait) *word = get32(b);
    return r;
}

int P7_set_wp(int conn, uint32_t word, int wait) { return send32(conn, P7_CMD_SET_WP, word, kTimeout, wait); }

int P7_get_screen(int conn, P7_screen *image, int wait)
{
    if (!image) return -2;
    return get_record(kModule, conn, P7_CMD_GET_SCREEN, nullptr, 0, image, int(sizeof *image), 0, kTimeout,
                      read_wait(wait));
}

int P7_create_record(int conn, const char *name, int wait)
{
    if (!name) return -2;
    uint8_t b[8] = {0};
    // At most 7 characters are copied into 8 zeroed bytes, so the last one stays NUL: "SURVEY01"
    // goes out as "SURVEY0".
    std::memcpy(b, name, strnlen(name, P7_RECORD_NAME_MAX));
    return send(conn, P7_CMD_CREATE_RECORD, b, 8, nullptr, 0, nullptr, kTimeout, wait);
}
