#ifndef ORVANE_DEVICE_P21_COMM_H
#define ORVANE_DEVICE_P21_COMM_H

#include "link/pdb_comm.h"
#include "link/pxx_comm.h"

#include <cstdint>

// An addressed climate controller: the controller (ctrl) with a water evaporator,
// two air evaporators, a cond and an fvz unit, and two kinds of operator panel
// (hmi_ac, hmi_fvz; two of each), each at a bus address that every request carries
// in the frame header. Connection id first, then the bus address, the wait flag
// last; results are the frame layer's, 1 for a record that arrived short (the
// caller's record is then untouched), -2 for an argument out of range with nothing
// sent. The records are the controller firmware's and move whole.

#define P21_PARAMS_GENERAL_SIZE 42
#define P21_EXT_FLASH_WRITE_MAX (PXX_MAX_PAYLOAD - 2)

#pragma pack(push, 1)
struct P21_ctrl_status_t { uint8_t data[648]; };
struct P21_ctrl_status_evap_water_t { uint8_t data[160]; };
struct P21_ctrl_status_evap_air1_t { uint8_t data[136]; };
struct P21_ctrl_status_evap_air2_t { uint8_t data[196]; };
struct P21_ctrl_status_cond_t { uint8_t data[496]; };
struct P21_ctrl_status_fvz_t { uint8_t data[140]; };
struct P21_hmi_ac_status_t { uint8_t data[176]; };
struct P21_hmi_fvz_status_t { uint8_t data[192]; };
struct P21_ctrl_params_evap_water_t { uint8_t data[80]; };
struct P21_ctrl_params_evap_air1_t { uint8_t data[116]; };
struct P21_ctrl_params_evap_air2_t { uint8_t data[116]; };
struct P21_ctrl_params_cond_t { uint8_t data[144]; };
struct P21_ctrl_params_fvz_t { uint8_t data[38]; };
struct P21_hmi_ac_params_t { uint8_t data[48]; };
struct P21_hmi_fvz_params_t { uint8_t data[44]; };
struct P21_ctrl_mode_override_t { uint8_t data[88]; };
struct P21_hmi_ac_mode_override_t { uint8_t data[8]; };
struct P21_hmi_fvz_mode_override_t { uint8_t data[20]; };
struct P21_log_info_t { uint8_t data[8]; };
struct P21_log_entry_t { uint8_t data[576]; };
struct P21_time_t { uint8_t data[24]; };
#pragma pack(pop)
static_assert(sizeof(P21_ctrl_status_t) == 648, "P21_ctrl_status_t is 648 bytes");
static_assert(sizeof(P21_ctrl_status_evap_water_t) == 160, "water evaporator status is 160 bytes");
static_assert(sizeof(P21_ctrl_status_evap_air1_t) == 136, "air evaporator 1 status is 136 bytes");
static_assert(sizeof(P21_ctrl_status_evap_air2_t) == 196, "air evaporator 2 status is 196 bytes");
static_assert(sizeof(P21_ctrl_status_cond_t) == 496, "cond status is 496 bytes");
static_assert(sizeof(P21_ctrl_status_fvz_t) == 140, "fvz status is 140 bytes");
static_assert(sizeof(P21_hmi_ac_status_t) == 176, "P21_hmi_ac_status_t is 176 bytes");
static_assert(sizeof(P21_hmi_fvz_status_t) == 192, "P21_hmi_fvz_status_t is 192 bytes");
static_assert(sizeof(P21_ctrl_params_evap_water_t) == 80, "water evaporator parameters are 80 bytes");
static_assert(sizeof(P21_ctrl_params_evap_air1_t) == 116, "air evaporator 1 parameters are 116 bytes");
static_assert(sizeof(P21_ctrl_params_evap_air2_t) == 116, "air evaporator 2 parameters are 116 bytes");
static_assert(sizeof(P21_ctrl_params_cond_t) == 144, "cond parameters are 144 bytes");
static_assert(sizeof(P21_ctrl_params_fvz_t) == 38, "fvz parameters are 38 bytes");
static_assert(sizeof(P21_hmi_ac_params_t) == 48, "P21_hmi_ac_params_t is 48 bytes");
static_assert(sizeof(P21_hmi_fvz_params_t) == 44, "P21_hmi_fvz_params_t is 44 bytes");
static_assert(sizeof(P21_ctrl_mode_override_t) == 88, "P21_ctrl_mode_override_t is 88 bytes");
static_assert(sizeof(P21_hmi_ac_mode_override_t) == 8, "panel override is 8 bytes");
static_assert(sizeof(P21_hmi_fvz_mode_override_t) == 20, "panel override is 20 bytes");
static_assert(sizeof(P21_log_info_t) == 8, "log information is 8 bytes");
static_assert(sizeof(P21_log_entry_t) == 576, "log entry is 576 bytes");
static_assert(sizeof(P21_time_t) == 24, "clock record is 24 bytes");

// version and serial: 8 bytes, cleared first; serial null asks for nothing.
int P21_get_fw_version(int conn, uint16_t addr, char *version, int wait);
int P21_set_serial(int conn, uint16_t addr, const char *serial, int wait);
int P21_get_serial(int conn, uint16_t addr, char *serial, int wait);
int P21_get_time(int conn, uint16_t addr, P21_time_t *time, int wait);
int P21_set_time(int conn, uint16_t addr, const P21_time_t *time, int wait);
int P21_erase_ext_flash(int conn, uint16_t addr, uint8_t *value, int wait);
int P21_read_ext_flash(int conn, uint16_t addr, uint16_t block, uint8_t *data, int wait);
int P21_write_ext_flash(int conn, uint16_t addr, uint16_t block, const uint8_t *data, unsigned length, int wait);
int P21_flash_FW(int conn, uint16_t addr, uint32_t flag, uint32_t value, int wait);
int P21_ctrl_get_status(int conn, uint16_t addr, P21_ctrl_status_t *s, int wait);
int P21_ctrl_get_status_evap_water(int conn, uint16_t addr, P21_ctrl_status_evap_water_t *s, int wait);
int P21_ctrl_get_status_evap_air1(int conn, uint16_t addr, P21_ctrl_status_evap_air1_t *s, int wait);
int P21_ctrl_get_status_evap_air2(int conn, uint16_t addr, P21_ctrl_status_evap_air2_t *s, int wait);
int P21_ctrl_get_status_cond(int conn, uint16_t addr, P21_ctrl_status_cond_t *s, int wait);
int P21_ctrl_get_status_fvz(int conn, uint16_t addr, P21_ctrl_status_fvz_t *s, int wait);
int P21_hmi_ac_get_status(int conn, uint16_t addr, P21_hmi_ac_status_t *s, int wait);
int P21_hmi_fvz_get_status(int conn, uint16_t addr, P21_hmi_fvz_status_t *s, int wait);
int P21_hmi_ac2_get_status(int conn, uint16_t addr, P21_hmi_ac_status_t *s, int wait);
int P21_hmi_fvz2_get_status(int conn, uint16_t addr, P21_hmi_fvz_status_t *s, int wait);
// params: P21_PARAMS_GENERAL_SIZE bytes.
int P21_ctrl_get_params_general(int conn, uint16_t addr, uint8_t *params, int wait);
int P21_ctrl_get_params_evap_water(int conn, uint16_t addr, P21_ctrl_params_evap_water_t *p, int wait);
int P21_ctrl_get_params_evap_air1(int conn, uint16_t addr, P21_ctrl_params_evap_air1_t *p, int wait);
int P21_ctrl_get_params_evap_air2(int conn, uint16_t addr, P21_ctrl_params_evap_air2_t *p, int wait);
int P21_ctrl_get_params_cond(int conn, uint16_t addr, P21_ctrl_params_cond_t *p, int wait);
int P21_ctrl_get_params_fvz(int conn, uint16_t addr, P21_ctrl_params_fvz_t *p, int wait);
int P21_hmi_ac_get_params(int conn, uint16_t addr, P21_hmi_ac_params_t *p, int wait);
int P21_hmi_fvz_get_params(int conn, uint16_t addr, P21_hmi_fvz_params_t *p, int wait);
int P21_ctrl_set_params_general(int conn, uint16_t addr, const uint8_t *params, int wait);
int P21_ctrl_set_params_evap_water(int conn, uint16_t addr, const P21_ctrl_params_evap_water_t *p, int wait);
int P21_ctrl_set_params_evap_air1(int conn, uint16_t addr, const P21_ctrl_params_evap_air1_t *p, int wait);
int P21_ctrl_set_params_evap_air2(int conn, uint16_t addr, const P21_ctrl_params_evap_air2_t *p, int wait);
int P21_ctrl_set_params_cond(int conn, uint16_t addr, const P21_ctrl_params_cond_t *p, int wait);
int P21_ctrl_set_params_fvz(int conn, uint16_t addr, const P21_ctrl_params_fvz_t *p, int wait);
int P21_hmi_ac_set_params(int conn, uint16_t addr, const P21_hmi_ac_params_t *p, int wait);
int P21_hmi_fvz_set_params(int conn, uint16_t addr, const P21_hmi_fvz_params_t *p, int wait);
int P21_ctrl_set_override_mode(int conn, uint16_t addr, const P21_ctrl_mode_override_t *m, int wait);
int P21_hmi_ac_set_override_mode(int conn, uint16_t addr, const P21_hmi_ac_mode_override_t *m, int wait);
int P21_hmi_fvz_set_override_mode(int conn, uint16_t addr, const P21_hmi_fvz_mode_override_t *m, int wait);
int P21_get_log_info(int conn, uint16_t addr, P21_log_info_t *info, int wait);
int P21_get_log_entry(int conn, uint16_t addr, uint32_t index, P21_log_entry_t *entry, int wait);
int P21_reset_log(int conn, uint16_t addr, int wait);
// Never waits: 0 when the frame was written.
int P21_restart(int conn, uint16_t addr);

#endif
