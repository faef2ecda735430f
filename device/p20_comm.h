#ifndef ORVANE_DEVICE_P20_COMM_H
#define ORVANE_DEVICE_P20_COMM_H

#include "link/pdb_comm.h"
#include "link/pxx_comm.h"

#include <cstdint>

// A controller network on an addressed bus: operator panels (HMI), heaters,
// evaporators and one cond unit, each at its own bus address, which every request
// carries in the frame header. Connection id first, the wait flag last; results are
// the frame layer's, 1 for a record that arrived short (the caller's record is then
// untouched), -2 for an argument out of range with nothing sent. The records are the
// controller firmware's and move whole.

#define P20_COND_ADDRESS 5
// Sub-network n (1 to 3) answers at n x 256 + 4.
#define P20_SUBNET_ADDRESS(n) ((n) * 256 + 4)
#define P20_SUBNET1 0x100
#define P20_SUBNET2 0x200
#define P20_EXT_FLASH_WRITE_MAX (PXX_MAX_PAYLOAD - 2)

#pragma pack(push, 1)
struct P20_hmi_status { uint8_t data[54]; };
struct P20_hmi_params { uint8_t data[8]; };
struct P20_hmi_mode_manual { uint8_t data[3]; };
struct P20_heater_status { uint8_t data[152]; };
struct P20_heater_params { uint8_t data[108]; };
struct P20_heater_mode_manual { uint8_t data[12]; };
struct P20_evap_status { uint8_t data[140]; };
struct P20_evap_params { uint8_t data[168]; };
struct P20_evap_mode_manual { uint8_t data[12]; };
struct P20_cond_status { uint8_t data[136]; };
struct P20_cond_params { uint8_t data[120]; };
struct P20_cond_mode_manual { uint8_t data[20]; };
struct P20_error_log { uint8_t data[80]; };
#pragma pack(pop)
static_assert(sizeof(P20_hmi_status) == 54, "P20_hmi_status is 54 bytes");
static_assert(sizeof(P20_hmi_params) == 8, "P20_hmi_params is 8 bytes");
static_assert(sizeof(P20_hmi_mode_manual) == 3, "P20_hmi_mode_manual is 3 bytes");
static_assert(sizeof(P20_heater_status) == 152, "P20_heater_status is 152 bytes");
static_assert(sizeof(P20_heater_params) == 108, "P20_heater_params is 108 bytes");
static_assert(sizeof(P20_heater_mode_manual) == 12, "P20_heater_mode_manual is 12 bytes");
static_assert(sizeof(P20_evap_status) == 140, "P20_evap_status is 140 bytes");
static_assert(sizeof(P20_evap_params) == 168, "P20_evap_params is 168 bytes");
static_assert(sizeof(P20_evap_mode_manual) == 12, "P20_evap_mode_manual is 12 bytes");
static_assert(sizeof(P20_cond_status) == 136, "P20_cond_status is 136 bytes");
static_assert(sizeof(P20_cond_params) == 120, "P20_cond_params is 120 bytes");
static_assert(sizeof(P20_cond_mode_manual) == 20, "P20_cond_mode_manual is 20 bytes");
static_assert(sizeof(P20_error_log) == 80, "P20_error_log is 80 bytes");

// version: 8 bytes, cleared first.
int P20_get_fw_version(int conn, uint16_t addr, char *version, int wait);
int P20_set_serial(int conn, uint16_t addr, const char *serial, int wait);
// serial: 8 bytes or null (nothing asked for).
int P20_get_serial(int conn, uint16_t addr, char *serial, int wait);
// value: the 4 reply bytes.
int P20_erase_ext_flash(int conn, uint16_t addr, uint8_t *value, int wait);
int P20_read_ext_flash(int conn, uint16_t addr, uint16_t block, uint8_t *data, int wait);
// length at most P20_EXT_FLASH_WRITE_MAX.
int P20_write_ext_flash(int conn, uint16_t addr, uint16_t block, const uint8_t *data, unsigned length, int wait);
int P20_flash_FW(int conn, uint16_t addr, uint32_t flag, uint32_t value, int wait);
int P20_restart(int conn, uint16_t addr, int wait);
int P20_get_error_log(int conn, uint16_t addr, P20_error_log *log, int wait);
int P20_reset_error_log(int conn, uint16_t addr, int wait);
int P20_hmi_get_status(int conn, uint16_t addr, P20_hmi_status *status, int wait);
int P20_hmi_get_params(int conn, uint16_t addr, P20_hmi_params *params, int wait);
int P20_hmi_set_params(int conn, uint16_t addr, const P20_hmi_params *params, int wait);
int P20_heater_get_status(int conn, uint16_t addr, P20_heater_status *status, int wait);
int P20_heater_get_params(int conn, uint16_t addr, P20_heater_params *params, int wait);
int P20_heater_set_params(int conn, uint16_t addr, const P20_heater_params *params, int wait);
int P20_evap_get_status(int conn, uint16_t addr, P20_evap_status *status, int wait);
int P20_evap_get_params(int conn, uint16_t addr, P20_evap_params *params, int wait);
int P20_evap_set_params(int conn, uint16_t addr, const P20_evap_params *params, int wait);
// The cond unit always answers at P20_COND_ADDRESS.
int P20_cond_get_status(int conn, P20_cond_status *status, int wait);
int P20_cond_get_params(int conn, P20_cond_params *params, int wait);
int P20_cond_set_params(int conn, const P20_cond_params *params, int wait);
int P20_hmi_set_manual_mode(int conn, uint16_t addr, const P20_hmi_mode_manual *mode, int wait);
int P20_heater_set_manual_mode(int conn, uint16_t addr, const P20_heater_mode_manual *mode, int wait);
int P20_cond_set_manual_mode(int conn, const P20_cond_mode_manual *mode, int wait);
int P20_evap_set_manual_mode(int conn, uint16_t addr, const P20_evap_mode_manual *mode, int wait);

#endif
