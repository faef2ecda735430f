#ifndef ORVANE_DEVICE_P23_COMM_H
#define ORVANE_DEVICE_P23_COMM_H

#include "link/pdb_comm.h"
#include "link/pxx_comm.h"

#include <cstdint>

// A motor controller (identified as device type 22): set-points and modes, motor
// start and stop, fault reset, direct control, captures, and its status on request
// and as event 9001. Connection id first, the wait flag last; the header carries
// the time-out. Results are the frame layer's, 1 for a record that arrived short
// (the caller's record is then untouched), -2 for an argument out of range with
// nothing sent. The records are the controller firmware's and move whole.

#define P23_EVENT_STATUS 9001
#define P23_DIRECT_THREE 0  // forms of the direct-control request
#define P23_DIRECT_TWO 1

#pragma pack(push, 1)
struct P23_status_t { uint8_t data[248]; };
struct P23_params_t { uint8_t data[300]; };
struct P23_direct_ctrl_rsp_t { uint8_t data[56]; };

struct P23_direct_ctrl_req_t {
    uint16_t form;         // P23_DIRECT_*
    uint8_t reserved1[2];
    float three[3];        // the three-value form's values (0 in the other form)
    float two_second;      // the two-value form's second value
    float two_first;       // the two-value form's first value
    uint16_t arg;          // the call's integer argument, low 16 bits
    uint8_t reserved2[2];
};
#pragma pack(pop)
static_assert(sizeof(P23_status_t) == 248, "P23_status_t is 248 bytes");
static_assert(sizeof(P23_params_t) == 300, "P23_params_t is 300 bytes");
static_assert(sizeof(P23_direct_ctrl_rsp_t) == 56, "P23_direct_ctrl_rsp_t is 56 bytes");
static_assert(sizeof(P23_direct_ctrl_req_t) == 28, "direct-control request is 28 bytes");

int P23_get_status(int conn, P23_status_t *status, int wait);
// Sends the value with the status request (1000 ms).
int P23_get_status_wait(int conn, uint32_t value, P23_status_t *status, int wait);
int P23_get_params(int conn, P23_params_t *params, int wait);
int P23_set_params(int conn, const P23_params_t *params, int wait);
int P23_write_params(int conn, int wait);
int P23_set_ext_ctrl_mode(int conn, uint32_t mode, int wait);
int P23_set_voltage(int conn, float value, int wait);
int P23_set_torque(int conn, float value, int wait);
int P23_set_velocity(int conn, float value, int wait);
int P23_set_press(int conn, float value, int wait);
int P23_set_vel_reg_mode(int conn, uint32_t mode, int wait);
int P23_start_motor(int conn, int wait);
int P23_stop_motor(int conn, int wait);
int P23_reset_fault(int conn, int wait);
int P23_mtpa_override(int conn, float value, int wait);
// response may be null.
int P23_direct_ctrl(int conn, const P23_direct_ctrl_req_t *request, P23_direct_ctrl_rsp_t *response, int wait);
int P23_start_capture(int conn, uint32_t value, int wait);
int P23_stop_capture(int conn, int wait);
int P23_get_capture_state(int conn, uint32_t *state, int wait);
// Part [start, start + length) into buffer (length bytes, or null to only send);
// received the bytes that came.
int P23_download_capture(int conn, uint32_t start, uint32_t length, void *buffer, int *received, int wait);

#endif
