#ifndef ORVANE_DEVICE_P16_COMM_H
#define ORVANE_DEVICE_P16_COMM_H

#include "link/pdb_comm.h"  // P16_probe, P16_test_probe
#include "link/pxx_comm.h"

#include <cstdint>

// Command set of the VN-14 gamma probe. Connection id first, wait flag last; bus
// address 0. Results as the frame layer's: 0 ok, 1 refused or an instrument-side
// error (also a reply too short for its fixed record), 255 no reply in time, -1 write
// failure (also a coefficient chunk that failed); -2 for a bad argument (a missing
// buffer, an FPGA flash length above 256), with nothing sent.

#define P16_CMD_MEAS_START 8011
#define P16_CMD_MEAS_STOP 8012
#define P16_CMD_GET_HV 8013
#define P16_CMD_SET_HV 8014
#define P16_CMD_GET_GAIN 8015
#define P16_CMD_SET_GAIN 8016
#define P16_CMD_PULSE_ACQ_START 8017
#define P16_CMD_PULSE_ACQ_STOP 8018
#define P16_CMD_FPGA_FLASH_INFO 8106
#define P16_CMD_FPGA_FLASH_ERASE 8107
#define P16_CMD_FPGA_FLASH_READ 8108
#define P16_CMD_FPGA_FLASH_WRITE 8109
#define P16_CMD_COEFFS_WRITE 8110
#define P16_CMD_COEFFS_READ 8111
#define P16_CMD_COEFFS_COMMIT 8112
#define P16_CMD_GET_PARAMS 8201
#define P16_CMD_SET_PARAMS 8202
#define P16_CMD_GET_STATUS 8203

#define P16_EVENT_SPECTRUM 9000
#define P16_EVENT_PULSE 9001

#define P16_FPGA_FLASH_MAX 256
#define P16_COEFFS_LEN 10736
#define P16_COEFFS_CHUNK 256
#define P16_SPECTRUM_KIND 1

#pragma pack(push, 1)
// Names are the parameter page's keys; bytes not named go back as they were read.
struct P16_params {
    uint8_t type;          // "Ethernet" section
    uint8_t ip[4];         // first octet first
    uint8_t netmask[4];
    uint8_t gateway[4];
    uint8_t reserved13;
    uint16_t port;
    uint8_t reserved16[64];
    float hv;              // "GPP" section, V
    float gain;
    float fwhm_cs137;
    float hv_exp;          // exponent of the gain-versus-voltage law
    uint32_t shrt_del;
    uint32_t shrt_scale;
    uint32_t lld_long;
    uint32_t lld_shrt;
    uint32_t chred_m;
    uint32_t chred_n;
    uint32_t pileup_guard;
    uint32_t cosmic_guard;
    uint32_t control;
    uint8_t reserved132[64];
    uint8_t enabled;       // "Stab" section
    uint8_t reserved197[131];
};

struct P16_status {
    uint8_t reserved0[24];
    uint32_t flash_state;   // 0: error
    uint32_t flash_size;
    uint8_t reserved32[12];
    uint32_t fpga_config;   // 0: error
    uint32_t gpp_state;     // 0: error
    uint32_t gpp_signature;
    uint32_t gpp_revision;
    uint32_t gpp_info;
    uint32_t power;         // 0: error
    uint8_t reserved68[8];
    uint32_t lut1024;       // 0 default, else linearised
    uint32_t lut256;
    float voltages[5];      // mV: 1V05, 1V8, 2V5, 3V3, 6V0
    float high_voltage;     // V
    float aux_voltage;      // V
    uint8_t reserved112[8];
};

// Payload of the spectrum event 9000.
struct P16_spectrum_event {
    uint16_t counts1024[1024];
    uint8_t reserved2048[952];
    uint16_t counts256[256];
    uint8_t reserved3512[240];
    float fwhm;
    uint32_t clock_time;
    uint32_t live_time;
    uint8_t reserved3764[12];
    uint32_t total_count;
    uint32_t sequence;
};

struct P16_flash_info {
    uint8_t data[12];
};
#pragma pack(pop)
static_assert(sizeof(P16_params) == 328, "P16 parameters are 328 bytes");
static_assert(sizeof(P16_status) == 120, "P16 status is 120 bytes");
static_assert(sizeof(P16_spectrum_event) == 3784, "P16 spectrum event is 3784 bytes");
static_assert(sizeof(P16_flash_info) == 12, "P16 FPGA flash information is 12 bytes");

int P16_get_status(int conn, P16_status *status, int wait);
int P16_get_params(int conn, P16_params *params, int wait);
int P16_set_params(int conn, const P16_params *params, int wait);
int P16_get_hv(int conn, float *hv, int wait);
int P16_set_hv(int conn, float hv, int wait);
int P16_get_gain(int conn, float *gain, int wait);
int P16_set_gain(int conn, float gain, int wait);
int P16_meas_start(int conn, uint32_t seconds, int wait);
int P16_meas_stop(int conn, int wait);
int P16_pulse_acq_start(int conn, int wait);
int P16_pulse_acq_stop(int conn, int wait);
int P16_FPGA_flash_info(int conn, P16_flash_info *info, int wait);
int P16_FPGA_flash_erase(int conn, uint16_t sector, int wait);
int P16_FPGA_flash_write(int conn, uint16_t address, uint16_t length, const uint8_t *data, int wait);
// Up to length bytes into data; *got the bytes that arrived.
int P16_FPGA_flash_read(int conn, uint16_t address, uint16_t length, uint8_t *data, int *got, int wait);
// The whole table, P16_COEFFS_LEN bytes, in chunks of P16_COEFFS_CHUNK; -1 at the
// first chunk that fails (a read chunk that arrives short fails).
int P16_coeffs_write(int conn, const uint8_t *table, int wait);
int P16_coeffs_read(int conn, uint8_t *table, int wait);
int P16_coeffs_commit(int conn, int wait);
// The gain and high-voltage correction of a stabilisation peak (no command): see
// P16Protocol::energyCalib. 0, or -1 with nothing changed but *changed (set to 0).
int P16_energy_calib(float selected, float found, float exponent, float *hv, float *gain, int *changed);

#endif
