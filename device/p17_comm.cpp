/*
 * Packs the arguments of the P17 commands into small request buffers and has the replies written
 * into the caller's structures. The commands cover parameters, status, voltage and gain per
 * detector, measurement control, and the logs. Null outputs are refused with -2 before anything is
 * sent. Replies of a set size go through get_fixed, while the spectrum log entry and the loopback
 * use get_record, which also reports how many bytes arrived. Reads adjust their wait flag with
 * read_wait; the loopback passes it on as given.
 */
#include "device/p17_comm.h"

#include "device/early_cmd.h"

#include <cstddef>
#include <cstring>

using namespace early_cmd;

// Offsets the live page, the log exports and the parameter page rely on.
static_assert(offsetof(P17_params, BGStabExpire) == 56 && offsetof(P17_params, DRDoseUnits) == 100, "P17 params");
// Parameters, status and log entries travel as raw bytes of these structures. A member added or
// resized ahead of a checked field would shift it and make it read the wrong bytes; these checks
// stop the build instead.
static_assert(offsetof(P17_params, DispOrient) == 124, "P17 params");
static_assert(offsetof(P17_status, pws1v05) == 44 && offsetof(P17_status, stab_det1_status) == 96, "P17 status");
static_assert(offsetof(P17_det_block, clock_time) == 3752, "P17 detector block");
static_assert(offsetof(P17_spect16d, meas_hv) == 44 && offsetof(P17_spect16d, hour) == 60, "P17 header");
static_assert(offsetof(P17_spect16d, gps_status) == 68 && offsetof(P17_spect16d, latitude) == 80, "P17 header");
static_assert(offsetof(P17_spect16d, dose_rate) == 120 && offsetof(P17_spect16d, temperature) == 136, "P17 header");
static_assert(offsetof(P17_spect16d, logging) == 158 && offsetof(P17_spect16d, det) == 168, "P17 header");
static_assert(offsetof(P17_log_spect_entry, year) == 72 && offsetof(P17_log_spect_entry, fwhm) == 156, "P17 entry");
static_assert(offsetof(P17_log_spect_entry, det) == 176, "P17 entry");
static_assert(offsetof(P17_log_stab_entry, spectrum) == 56 && offsetof(P17_log_stab_entry, clock_time) == 7556,
              "P17 stabilisation entry");

namespace {

const char kModule[] = "P17";

int get_detector_float(int conn, int code, uint32_t detector, float *value, int wait)
{
    if (!value) return -2;
    uint8_t q[4], b[4] = {0};
    put32(q, detector);
    int r = get_fixed(kModule, conn, code, q, 4, b, 4, 1000, wait);
    // The caller's value changes only after an ok result with waiting on; otherwise b may still
    // hold its initial zeros.
    if (r == PXX_RESULT_OK && wait) std::memcpy(value, b, 4);
    return r;
}

int set_detector_float(int conn, int code, uint32_t detector, float value, int wait)
{
    uint8_t q[8];
    // put32 returns the position after its four bytes, so the detector takes bytes 0 to 3 and the
    // value bytes 4 to 7.
    putf(put32(q, detector), value);
    return send(conn, code, q, 8, nullptr, 0, nullptr, 1000, wait);
}

} // namespace

int P17_get_spect_id(int conn, uint32_t *number, int wait)
{
    if (!number) return -2;
    uint8_t b[4] = {0};
    int r = get_fixed(kModule, conn, P17_CMD_GET_SPECT_ID, nullptr, 0, b, 4, 1000, read_wait(wait));
    if (r == PXX_RESULT_OK && wait) *number = get32(b);
    return r;
}

int P17_get_spect(int conn, uint32_t number, P17_det_block *block, int wait)
{
    if (!block) return -2;
    uint8_t q[4];
    put32(q, number);
    // The reply goes straight into the block, so its layout has to match the bytes on the wire.
    return get_fixed(kModule, conn, P17_CMD_GET_SPECT, q, 4, block, int(sizeof *block), 1000, read_wait(wait));
}

int P17_get_params(int conn, P17_params *params, int wait)
{
    if (!params) return -2;
    return get_fixed(kModule, conn, P17_CMD_GET_PARAMS, nullptr, 0, params, int(sizeof *params), 1000, read_wait(wait));
}

int P17_set_params(int conn, const P17_params *params, int wait)
{
    if (!params) return -2;
    // The whole structure is sent, including members the caller never set. To change one setting,
    // read the parameters with P17_get_params, alter that member and send everything back.
    return send(conn, P17_CMD_SET_PARAMS, params, int(sizeof *params), nullptr, 0, nullptr, 2000, wait);
}

int P17_get_status(int conn, P17_status *status, int wait)
{
    if (!status) return -2;
    return get_fixed(kModule, conn, P17_CMD_GET_STATUS, nullptr, 0, status, int(sizeof *status), 1000, read_wait(wait));
}

int P17_get_hv(int conn, uint32_t detector, float *hv, int wait)
{
    // read_wait is applied here because the helper uses its wait argument unchanged, both for the
    // request and for deciding whether to store the value.
    return get_detector_float(conn, P17_CMD_GET_HV, detector, hv, read_wait(wait));
}
int P17_set_hv(int conn, uint32_t detector, float hv, int wait)
{
    return set_detector_float(conn, P17_CMD_SET_HV, detector, hv, wait);
}
int P17_get_gain(int conn, uint32_t detector, float *gain, int wait)
{
    return get_detector_float(conn, P17_CMD_GET_GAIN, detector, gain, read_wait(wait));
}
int P17_set_gain(int conn, uint32_t detector, float gain, int wait)
{
    return set_detector_float(conn, P17_CMD_SET_GAIN, detector, gain, wait);
}
int P17_bgstab_enable(int conn, uint32_t on, int wait) { return send32(conn, P17_CMD_BGSTAB_ENABLE, on, 1000, wait); }
int P17_logging_enable(int conn, uint32_t on, int wait) { return send32(conn, P17_CMD_LOGGING_ENABLE, on, 1000, wait); }
int P17_start_meas(int conn, uint32_t seconds, int wait) { return send32(conn, P17_CMD_START_MEAS, seconds, 1000, wait); }
int P17_stop_meas(int conn, int wait)
{
    return send(conn, P17_CMD_STOP_MEAS, nullptr, 0, nullptr, 0, nullptr, 1000, wait);
}

int P17_get_log_info(int conn, P17_log_info *info, int wait)
{
    if (!info) return -2;
    return get_fixed(kModule, conn, P17_CMD_GET_LOG_INFO, nullptr, 0, info, int(sizeof *info), 5000, read_wait(wait));
}

int P17_get_spect_log_entry(int conn, uint32_t index, P17_log_spect_entry *entry, int *got, int wait)
{
    if (!entry) return -2;
    uint8_t q[8];
    // The first word is always 0 here, where the stabilisation log request carries a detector;
    // index 5 is sent as 0, then 5.
    put32(put32(q, 0), index);
    // A short entry is not refused, so the caller should look at got before using the later
    // fields. The detector data starts at byte 176: with got at 176 or less, none of it arrived.
    return get_record(kModule, conn, P17_CMD_GET_SPECT_LOG_ENTRY, q, 8, entry, int(sizeof *entry), 0, 4000,
                      read_wait(wait), got);
}

int P17_get_stab_log_entry(int conn, uint32_t detector, uint32_t index, P17_log_stab_entry *entry, int wait)
{
    if (!entry) return -2;
    uint8_t q[8];
    put32(put32(q, detector), index);
    return get_fixed(kModule, conn, P17_CMD_GET_STAB_LOG_ENTRY, q, 8, entry, int(sizeof *entry), 5000, read_wait(wait));
}

int P17_reset_log(int conn, uint32_t log, uint32_t mode, int wait)
{
    uint8_t q[8];
    // Both words have the same type, so swapped arguments would compile and go out in the wrong
    // order; log comes first.
    put32(put32(q, log), mode);
    return send(conn, P17_CMD_RESET_LOG, q, 8, nullptr, 0, nullptr, 1000, wait);
}

int P17_loopback(int conn, uint32_t n, uint8_t *buffer, int *got, int wait)
{
    // The upper limit keeps the requested reply within one frame buffer. A null buffer is allowed
    // only when n is 0.
    if ((n > 0 && !buffer) || n > PXX_FRAME_BUF) return -2;
    uint8_t q[4];
    // Only the count is sent, not the buffer's content; the buffer serves purely for the reply.
    put32(q, n);
    return get_record(kModule, conn, P17_CMD_LOOPBACK, q, 4, buffer, int(n), 0, 1000, wait, got);
}

int P17_get_log_group_info(int conn, uint32_t group, P17_log_group_info *info, int wait)
{
    if (!info) return -2;
    uint8_t q[4];
    put32(q, group);
    // This read has the longest time-out here, 10000 against 1000 for status or parameters, so a
    // waiting caller can be held up correspondingly longer.
    return get_fixed(kModule, conn, P17_CMD_GET_LOG_GROUP_INFO, q, 4, info, int(sizeof *info), 10000, read_wait(wait));
}
