/*
 * Turns each request about the instrument into one transfer of a named device file, and does the
 * arithmetic on what such files hold. Fixed records pass through read_record and write_record,
 * while spectra and log entries are read straight into the caller's buffer. The calibration,
 * ring-slot and decoding functions contact no instrument and work on their arguments alone.
 * Nothing is kept between calls, so a caller reads settings, calibrates them and writes them back
 * itself.
 */
#include "device/p10_comm.h"

#include "link/log.h"

#include <cmath>
#include <cstring>

namespace {

const int kTimeout = 200;
// The stabilisation log's reads and its clearing take the ordinary command time-out,
// so that a slow radio or routed link reads the log whole.
const int kLogTimeout = 1000;

// A whole fixed record from a device file, copied out only when all of it arrived.
int read_record(int conn, const char *name, void *record, unsigned size, uint32_t a1, uint32_t a2, int timeout,
                int wait)
{
    // Sized for the largest fixed record; a longer request is turned away with -2 before anything
    // is sent.
    uint8_t buf[sizeof(P10_stab_log_entry)];
    if (size > sizeof buf) return -2;
    unsigned got = 0;
    int r = P8_file_read(conn, name, buf, size, a1, a2, P10_CHUNK, &got, timeout, wait);
    if (r != 0) return r;
    if (got < size) {
        log_write("P10", "%d:%s holds %u bytes, %u expected\n", conn, name, got, size);
        return PXX_RESULT_REFUSED;
    }
    std::memcpy(record, buf, size);
    return 0;
}

int write_record(int conn, const char *name, const void *record, unsigned size, int timeout, int wait)
{
    return P8_file_write(conn, name, record, size, 0, 0, P10_CHUNK, nullptr, timeout, wait);
}

// Assembled byte by byte, so neither alignment nor the host's byte order matters.
uint32_t get_u32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Truncation comes before the range test: 32767.9 becomes 32767 and does not count as held. The
// flag is only ever set, never cleared, so several calls can share one. A NaN would slip past both
// comparisons, so callers check for finite values first.
template <class T>
T clamp_trunc(double v, double lo, double hi, int *held = nullptr)
{
    v = std::trunc(v);
    const bool out = v < lo || v > hi;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    if (out && held) *held = 1;
    return T(v);
}

} // namespace

int P10_read_status(int conn, P10_status *status, int wait)
{
    if (!status) return -2;
    return read_record(conn, P10_FILE_STATUS, status, sizeof *status, 0, 0, kTimeout, wait);
}

int P10_read_params(int conn, P10_params *params, int wait)
{
    if (!params) return -2;
    return read_record(conn, P10_FILE_PARAMS, params, sizeof *params, 0, 0, kTimeout, wait);
}

// The whole block goes out, reserved bytes included, so to change one field read the block, edit
// it and write it back.
int P10_write_params(int conn, const P10_params *params, int wait)
{
    if (!params) return -2;
    return write_record(conn, P10_FILE_PARAMS, params, sizeof *params, kTimeout, wait);
}

int P10_read_mca_params(int conn, P10_mca_params *mca, int wait)
{
    if (!mca) return -2;
    return read_record(conn, P10_FILE_MCA_PARAMS, mca, sizeof *mca, 0, 0, kTimeout, wait);
}

int P10_write_mca_params(int conn, const P10_mca_params *mca, int wait)
{
    if (!mca) return -2;
    return write_record(conn, P10_FILE_MCA_PARAMS, mca, sizeof *mca, kTimeout, wait);
}

int P10_read_spect(int conn, const char *name, void *buffer, unsigned channels, unsigned width, int wait)
{
    // Computed in 64 bits so that a large product cannot wrap past the range check; 512 channels
    // of 4 bytes give 2080.
    unsigned long long size = (unsigned long long)channels * width + sizeof(P10_spect_header);
    if (!buffer || !name || size > 0xFFFFFFFFull) return -2;
    unsigned got = 0;
    int r = P8_file_read(conn, name, buffer, unsigned(size), 0, 0, P10_CHUNK, &got, kTimeout, wait);
    // Unlike a fixed record, the caller's buffer may already hold the part that arrived.
    if (r == 0 && got < size) return PXX_RESULT_REFUSED;
    return r;
}

int P10_set_stab(int conn, uint32_t state, int wait)
{
    uint8_t b[4] = {uint8_t(state), uint8_t(state >> 8), uint8_t(state >> 16), uint8_t(state >> 24)};
    return write_record(conn, P10_FILE_STAB, b, sizeof b, kTimeout, wait);
}

int P10_get_stab(int conn, uint32_t *state, int wait)
{
    if (!state) return -2;
    uint8_t b[4];
    int r = read_record(conn, P10_FILE_STAB, b, sizeof b, 0, 0, kTimeout, wait);
    if (r == 0) *state = get_u32(b);
    return r;
}

int P10_stab_log_clear(int conn, int wait)
{
    const uint8_t one[4] = {1, 0, 0, 0};
    return write_record(conn, P10_FILE_STAB_LOG_CLEAR, one, sizeof one, kLogTimeout, wait);
}

int P10_stab_log_info(int conn, uint32_t *busy, uint32_t *count, uint32_t *head, uint32_t *oldestId, int wait)
{
    if (busy) *busy = 0;
    if (count) *count = 0;
    if (head) *head = 0;
    if (oldestId) *oldestId = 0;
    uint8_t w[16];
    int r = read_record(conn, P10_FILE_STAB_LOG_INFO, w, sizeof w, 0, 0, kLogTimeout, wait);
    if (r != 0) return r;
    if (busy) *busy = get_u32(w + 8);
    if (count) *count = get_u32(w);
    if (head) *head = get_u32(w + 4);
    if (oldestId) *oldestId = get_u32(w + 12);
    return 0;
}

int P10_stab_log_read(int conn, uint32_t index, uint32_t base, P10_stab_log_entry *entry, int wait)
{
    if (!entry) return -2;
    unsigned got = 0;
    // Asks for 2136 of the entry's 4184 bytes: 84 of fields and spectrum head, then 2052 of
    // counts. The tail is not cleared here, so a caller that needs it zero clears the entry first.
    int r = P8_file_read(conn, P10_FILE_STAB_LOG_REC, entry, P10_STAB_LOG_ENTRY_READ, index, base, P10_CHUNK, &got,
                         kLogTimeout, wait);
    if (r == 0 && got < P10_STAB_LOG_ENTRY_READ) {
        log_write("P10", "%d:Stabilisation log entry (%u, %u) holds %u bytes\n", conn, unsigned(index),
                  unsigned(base), got);
        return PXX_RESULT_REFUSED;
    }
    return r;
}

int P10_energy_calib(float wantA, float wantB, float foundA, float foundB, float exponent, uint16_t *hv,
                     int16_t *offset, int16_t *gain, int *hvChanged)
{
    return P10_energy_calib_held(wantA, wantB, foundA, foundB, exponent, hv, offset, gain, hvChanged, nullptr);
}

int P10_energy_calib_held(float wantA, float wantB, float foundA, float foundB, float exponent, uint16_t *hv,
                          int16_t *offset, int16_t *gain, int *hvChanged, int *held)
{
    if (held) *held = 0;
    if (!hv || !offset || !gain || !hvChanged) return -2;
    // A NaN position compares unequal and passes here; the finite check below catches it.
    if (!(foundA != foundB)) return -2;
    const float g = float(*gain) / 8192.0f;
    const float k = (wantA - wantB) / (foundA - foundB);
    // Offset is in 1/64 channel, hence the 64. Peaks wanted at 200 and 100 but found at 198 and 98
    // give k = 1 and raise the offset by 128.
    const float shift = float(*offset) + 64.0f * (wantB - foundB * k);
    const float gk = g * k;
    if (!std::isfinite(k) || !std::isfinite(shift) || !std::isfinite(gk)) return -2;
    // Kept aside until the end, because the high-voltage branch can still return -2 and must leave
    // the settings untouched.
    const int16_t new_offset = clamp_trunc<int16_t>(shift, -32768.0, 32767.0, held);
    // Within 5% of unity the gain alone takes the correction: gain 8192 with k = 1.02 becomes
    // 8355. Otherwise the high voltage moves and the gain returns to 8192.
    if (gk > 0.95f && gk < 1.05f) {
        *gain = clamp_trunc<int16_t>(double(gk * 8192.0f), -32768.0, 32767.0, held);
        *hvChanged = 0;
    } else {
        const float ggk = g * g * k;
        // The exponent matters only in this branch, so a bad one goes unreported when the gain
        // suffices. The negated test also rejects NaN.
        if (!(exponent > 0.0f) || !std::isfinite(exponent)) return -2;
        const double new_hv = double(*hv) * std::pow(double(ggk), 1.0 / double(exponent));
        // A negative k, from peaks found in reversed order, makes pow return NaN when the power is
        // not a whole number.
        if (!std::isfinite(new_hv)) return -2;
        *hv = clamp_trunc<uint16_t>(new_hv, 0.0, 65535.0, held);
        *gain = 8192;
        *hvChanged = 1;
    }
    *offset = new_offset;
    return 0;
}

// With 99 entries there are 100 slots: counter 1 gives slot 0, 100 gives 99 and 101 wraps to 0.
// Counter 0 wraps to 4294967295 and still yields a valid slot, so the caller must recognise an
// empty log itself.
uint32_t P10_stab_log_slot(uint32_t counter, uint32_t entries)
{
    // Widened: a log that reports 4294967295 entries would make a 32-bit modulus 0.
    return uint32_t(uint64_t(uint32_t(counter - 1)) % (uint64_t(entries) + 1));
}

int P10_decode_spectrum(const void *file, unsigned length, P10_spect_header *header, uint32_t *counts,
                        unsigned max_counts)
{
    if (!file || !header || length < sizeof(P10_spect_header)) return -1;
    const uint8_t *p = static_cast<const uint8_t *>(file);
    std::memcpy(header, p, sizeof *header);
    const unsigned width = header->width == 2 ? 2 : 4;
    unsigned n = header->channels;
    // Counts the bytes hold: a 1056-byte file has room for 512 at width 2 or 256 at width 4. This
    // keeps an overstated channel count from reading past the end.
    const unsigned room = (length - unsigned(sizeof(P10_spect_header))) / width;
    if (n > room) n = room;
    // Without a counts array the header is still filled and the result is 0.
    if (!counts) max_counts = 0;
    if (n > max_counts) n = max_counts;
    const uint8_t *c = p + sizeof(P10_spect_header);
    for (unsigned i = 0; i < n; ++i)
        counts[i] = width == 2 ? uint32_t(c[2 * i] | c[2 * i + 1] << 8) : get_u32(c + 4 * i);
    return int(n);
}
