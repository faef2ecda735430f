#include "device/p23_comm.h"

#include "device/whole_reply.h"

#include <cstring>

namespace {

const int kTimeout = 100;

int request(int conn, int code, const void *payload, int payload_len, void *record, int size, int timeout,
            int wait)
{
    return whole_reply::request("P23", false, conn, 0, code, payload, payload_len, record, size, timeout, wait);
}

int plain(int conn, int code, int timeout, int wait) { return request(conn, code, nullptr, 0, nullptr, 0, timeout, wait); }

template <class V>
int value(int conn, int code, V v, int wait)
{
    static_assert(sizeof(V) == 4, "4-byte values");
    return request(conn, code, &v, 4, nullptr, 0, kTimeout, wait);
}

} // namespace

int P23_get_status(int conn, P23_status_t *s, int wait)
{
    if (!s) return -2;
    return request(conn, 8200, nullptr, 0, s, int(sizeof *s), kTimeout, read_wait(wait));
}

int P23_get_status_wait(int conn, uint32_t v, P23_status_t *s, int wait)
{
    return request(conn, 8200, &v, 4, s, s ? int(sizeof *s) : 0, 1000, read_wait(wait));
}

int P23_get_params(int conn, P23_params_t *p, int wait)
{
    if (!p) return -2;
    return request(conn, 8201, nullptr, 0, p, int(sizeof *p), kTimeout, read_wait(wait));
}

int P23_set_params(int conn, const P23_params_t *p, int wait)
{
    if (!p) return -2;
    return request(conn, 8202, p, int(sizeof *p), nullptr, 0, kTimeout, wait);
}

int P23_write_params(int conn, int wait) { return plain(conn, 8203, 2000, wait); }
int P23_set_ext_ctrl_mode(int conn, uint32_t mode, int wait) { return value(conn, 8301, mode, wait); }
int P23_set_voltage(int conn, float v, int wait) { return value(conn, 8302, v, wait); }
int P23_set_torque(int conn, float v, int wait) { return value(conn, 8303, v, wait); }
int P23_set_velocity(int conn, float v, int wait) { return value(conn, 8304, v, wait); }
int P23_set_press(int conn, float v, int wait) { return value(conn, 8305, v, wait); }
int P23_set_vel_reg_mode(int conn, uint32_t mode, int wait) { return value(conn, 8306, mode, wait); }
int P23_start_motor(int conn, int wait) { return plain(conn, 8307, 1000, wait); }
int P23_stop_motor(int conn, int wait) { return plain(conn, 8308, kTimeout, wait); }
int P23_reset_fault(int conn, int wait) { return plain(conn, 8309, kTimeout, wait); }
int P23_mtpa_override(int conn, float v, int wait) { return value(conn, 8310, v, wait); }

int P23_direct_ctrl(int conn, const P23_direct_ctrl_req_t *req, P23_direct_ctrl_rsp_t *rsp, int wait)
{
    if (!req) return -2;
    return request(conn, 8311, req, int(sizeof *req), rsp, rsp ? int(sizeof *rsp) : 0, kTimeout, wait);
}

int P23_start_capture(int conn, uint32_t v, int wait) { return value(conn, 8320, v, wait); }
int P23_stop_capture(int conn, int wait) { return plain(conn, 8321, kTimeout, wait); }

int P23_get_capture_state(int conn, uint32_t *state, int wait)
{
    if (!state) return -2;
    return request(conn, 8322, nullptr, 0, state, 4, kTimeout, read_wait(wait));
}

int P23_download_capture(int conn, uint32_t start, uint32_t length, void *buffer, int *received, int wait)
{
    if (received) *received = 0;
    uint32_t req[2] = {start, length};
    int room = buffer ? int(length > 0x7FFFFFFFu ? 0x7FFFFFFF : length) : 0;
    int got = 0;
    int r = PXX_send_cmd(conn, 8323, 0, req, 8, buffer, room, &got, nullptr, nullptr, kTimeout, read_wait(wait));
    if (r == PXX_RESULT_OK && received) *received = got;
    return r;
}
