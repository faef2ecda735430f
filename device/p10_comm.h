#ifndef ORVANE_DEVICE_P10_COMM_H
#define ORVANE_DEVICE_P10_COMM_H

#include "device/p8_comm.h"
#include "link/pdb_comm.h"

#include <cstdint>

// The VN-20 generation keeps everything in device files: parameters, analyser
// settings, the stabilisation switch, its live status, three live spectra and a
// stabilisation log. Each function takes the connection id first and the wait flag
// last and returns the file transfer's result (see device/p8_comm.h); a fixed
// record whose file delivered fewer bytes than the record gives 1 and leaves the
// caller's record untouched.

#define P10_FILE_STATUS "run/status"
#define P10_FILE_PARAMS "etc/params"
#define P10_FILE_MCA_PARAMS "etc/mca_params"
#define P10_FILE_STAB "run/stab"
#define P10_FILE_SPEC_SEC512 "run/spec/sec512"
#define P10_FILE_SPEC_SEC1024 "run/spec/sec1024"
#define P10_FILE_SPEC_STAB512 "run/spec/stab512"
#define P10_FILE_STAB_LOG_CLEAR "log/stab/clear"
#define P10_FILE_STAB_LOG_INFO "log/stab/info"
#define P10_FILE_STAB_LOG_REC "log/stab/rec"

#define P10_CHUNK 65535
#define P10_STAB_LOG_ENTRY_READ 2136  // bytes of a log entry the instrument delivers

// Stabilisation state bits (status word at byte 28, and the "run/stab" file).
#define P10_STAB_ENABLED 0x1
#define P10_STAB_SUPPRESSED 0x2
#define P10_STAB_PENDING 0x4
#define P10_STAB_STABILISED 0x8

#pragma pack(push, 1)
// "run/status".
struct P10_status {
    uint32_t status_cnt;     // grows whenever the instrument publishes a new status
    uint8_t reserved1[16];
    uint32_t spect_cnt;      // grows whenever new live spectra are ready
    uint32_t stab_log_cnt;   // stabilisation-log entries written so far
    uint32_t stab_flags;     // P10_STAB_*; 0 disabled
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    uint8_t reserved2[4];
    uint32_t lut_checksum;   // of the look-up table the instrument holds
    uint16_t stab_next;      // seconds
    uint16_t stab_acc;       // seconds
    uint16_t stab_expired;   // seconds
    uint8_t reserved3[2];
    float temperature;       // degrees Celsius
    uint8_t reserved4[12];
};

// "etc/params", read and written as one block.
struct P10_params {
    uint8_t use_lp;
    uint8_t reserved1;
    uint16_t def_lld;
    uint16_t def_pud;
    uint16_t def_hv;
    int16_t def_gain;           // 8192 = 1.0
    int16_t def_offset;
    int16_t def_pur_enable;     // 0 off
    uint16_t def_stab_peak_pos; // stored default of stab_peak_pos
    uint8_t reserved2[4];
    float conc_rois[6];         // K from, K to, U from, U to, Th from, Th to (keV)
    float dev_bg[3];            // device background of K, U, Th
    float q_matrix[4][3];       // pads (K, U, Th, Bg) by element (K, U, Th)
    float corr_factor[4];
    float cal_vect[9];
    float dose_coef[3];
    uint16_t stab_period;
    uint16_t stab_timeout;
    uint16_t stab_expire;
    uint8_t reserved3[2];
    float stab_temp_expire;
    uint16_t xtal_type;         // non-zero: BGO crystal
    uint8_t reserved4[2];
    float therm_a;
    float therm_b;
};

// "etc/mca_params".
struct P10_mca_params {
    uint16_t HV;
    uint16_t LLD;
    uint16_t PUD;
    int16_t Offset;       // 1/64 channel
    int16_t Gain;         // 8192 = 1.0
    int16_t PUR_Enable;   // 0 off
    uint16_t stab_peak_pos; // the stabilisation peak's position, hundredths of a channel
    uint16_t hv_exp;      // exponent of the gain law x 1000
    uint8_t reserved[2];
};

// Head of a spectrum file and of the spectrum inside a log entry.
struct P10_spect_header {
    uint32_t total;
    uint32_t pileup;
    uint32_t live_time;
    uint32_t real_time;
    uint32_t sequence;
    uint8_t reserved1[4];
    uint16_t channels;
    uint16_t width;       // 2: unsigned 16-bit counts; anything else: unsigned 32-bit
    uint16_t fwhm;
    uint8_t reserved2[2];
};

// One stabilisation-log entry; the instrument delivers the first
// P10_STAB_LOG_ENTRY_READ bytes, the rest stays zero.
struct P10_stab_log_entry {
    uint32_t id;
    uint8_t reserved1[12];
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved2;
    float temperature;
    uint16_t hv_before;
    int16_t gain_before;
    int16_t offset_before;
    uint16_t hv_after;
    int16_t gain_after;
    int16_t offset_after;
    int16_t result;
    uint16_t pattern;
    float peak_pos;
    float sel_peak_pos;
    P10_spect_header spectrum;
    uint8_t counts[4100];  // laid out as the spectrum head says
};
#pragma pack(pop)
static_assert(sizeof(P10_status) == 88, "P10_status is 88 bytes");
static_assert(sizeof(P10_params) == 192, "P10_params is 192 bytes");
static_assert(sizeof(P10_mca_params) == 18, "P10_mca_params is 18 bytes");
static_assert(sizeof(P10_spect_header) == 32, "spectrum head is 32 bytes");
static_assert(sizeof(P10_stab_log_entry) == 4184, "P10_stab_log_entry is 4184 bytes");

int P10_read_status(int conn, P10_status *status, int wait);
int P10_read_params(int conn, P10_params *params, int wait);
int P10_write_params(int conn, const P10_params *params, int wait);
int P10_read_mca_params(int conn, P10_mca_params *mca, int wait);
int P10_write_mca_params(int conn, const P10_mca_params *mca, int wait);
// Reads channels x width + 32 bytes of a spectrum file into buffer (that many bytes);
// -2 when that size is out of range, with nothing sent.
int P10_read_spect(int conn, const char *name, void *buffer, unsigned channels, unsigned width, int wait);
int P10_set_stab(int conn, uint32_t state, int wait);
int P10_get_stab(int conn, uint32_t *state, int wait);
int P10_stab_log_clear(int conn, int wait);
// The four outputs are zeroed first and filled only on success: busy (word 2), count
// of entries (word 0; the ring has count + 1 slots), head slot (word 1), id of the
// oldest entry (word 3).
int P10_stab_log_info(int conn, uint32_t *busy, uint32_t *count, uint32_t *head, uint32_t *oldestId, int wait);
// Entry (index, base) into the entry's first P10_STAB_LOG_ENTRY_READ bytes, as they
// arrive; 1 when fewer arrived.
int P10_stab_log_read(int conn, uint32_t index, uint32_t base, P10_stab_log_entry *entry, int wait);

// New analyser settings from two peaks: wantA, wantB where they belong, foundA,
// foundB where they were found, exponent the high-voltage law's exponent. 0 with hv,
// offset, gain and hvChanged updated; -2 (nothing changed) when the peaks were
// found at one position or the result is not a number.
int P10_energy_calib(float wantA, float wantB, float foundA, float foundB, float exponent, uint16_t *hv,
                     int16_t *offset, int16_t *gain, int *hvChanged);
// The same; *held (may be null) is set to 1 when a new value lay outside its
// field and was held to the field's range, else 0.
int P10_energy_calib_held(float wantA, float wantB, float foundA, float foundB, float exponent, uint16_t *hv,
                          int16_t *offset, int16_t *gain, int *hvChanged, int *held);

// The ring slot of the newest of `counter` entries in a log of `entries` entries
// (entries + 1 slots); computed so that no log length divides by zero.
uint32_t P10_stab_log_slot(uint32_t counter, uint32_t entries);

// Decodes a spectrum file of `length` bytes: its head into header and up to
// max_counts counts (widened from 16 bits when the width field is 2). Returns the
// number of counts: the head's channel count, at most what the bytes hold and
// max_counts; -1 when the head itself is incomplete.
int P10_decode_spectrum(const void *file, unsigned length, P10_spect_header *header, uint32_t *counts,
                        unsigned max_counts);

#endif
