#include "device/p20_comm.h"

#include "device/whole_reply.h"

namespace {

const int kTimeout = 200;

int request(int conn, uint16_t addr, int code, const void *payload, int payload_len, void *record, int size,
            int timeout, int wait)
{
    return whole_reply::node_request("P20", conn, addr, code, payload, payload_len, record, size, timeout, wait);
}

template <class T>
int get(int conn, uint16_t addr, int code, T *record, int wait)
{
    return whole_reply::node_get("P20", conn, addr, code, record, kTimeout, wait);
}

template <class T>
int put(int conn, uint16_t addr, int code, const T *record, int wait)
{
    return whole_reply::node_put("P20", conn, addr, code, record, kTimeout, wait);
}

} // namespace

int P20_get_fw_version(int conn, uint16_t addr, char *version, int wait)
{
    if (!version) return -2;
    return whole_reply::node_text(conn, addr, 8001, version, kTimeout, wait);
}

int P20_set_serial(int conn, uint16_t addr, const char *serial, int wait)
{
    if (!serial) return -2;
    return request(conn, addr, 8104, serial, 8, nullptr, 0, kTimeout, wait);
}

int P20_get_serial(int conn, uint16_t addr, char *serial, int wait)
{
    return whole_reply::node_text(conn, addr, 8007, serial, kTimeout, wait);
}

int P20_erase_ext_flash(int conn, uint16_t addr, uint8_t *value, int wait)
{
    return whole_reply::node_erase_ext_flash("P20", conn, addr, value, 60000, wait);
}

int P20_read_ext_flash(int conn, uint16_t addr, uint16_t block, uint8_t *data, int wait)
{
    return whole_reply::node_read_ext_flash("P20", conn, addr, block, data, 500, wait);
}

int P20_write_ext_flash(int conn, uint16_t addr, uint16_t block, const uint8_t *data, unsigned length, int wait)
{
    return whole_reply::node_write_ext_flash("P20", conn, addr, block, data, length, P20_EXT_FLASH_WRITE_MAX, 500,
                                             wait);
}

int P20_flash_FW(int conn, uint16_t addr, uint32_t flag, uint32_t value, int wait)
{
    return whole_reply::node_flash_fw("P20", conn, addr, flag, value, wait);
}

int P20_restart(int conn, uint16_t addr, int wait) { return request(conn, addr, 8021, nullptr, 0, nullptr, 0, kTimeout, wait); }

int P20_get_error_log(int conn, uint16_t addr, P20_error_log *log, int wait)
{
    return get(conn, addr, 8415, log, read_wait(wait));
}

int P20_reset_error_log(int conn, uint16_t addr, int wait)
{
    return request(conn, addr, 8416, nullptr, 0, nullptr, 0, kTimeout, wait);
}

int P20_hmi_get_status(int conn, uint16_t addr, P20_hmi_status *s, int wait)
{
    return get(conn, addr, 8301, s, read_wait(wait));
}
int P20_hmi_get_params(int conn, uint16_t addr, P20_hmi_params *p, int wait)
{
    return get(conn, addr, 8201, p, read_wait(wait));
}
int P20_hmi_set_params(int conn, uint16_t addr, const P20_hmi_params *p, int wait) { return put(conn, addr, 8202, p, wait); }
int P20_heater_get_status(int conn, uint16_t addr, P20_heater_status *s, int wait)
{
    return get(conn, addr, 8302, s, read_wait(wait));
}
int P20_heater_get_params(int conn, uint16_t addr, P20_heater_params *p, int wait)
{
    return get(conn, addr, 8201, p, read_wait(wait));
}
int P20_heater_set_params(int conn, uint16_t addr, const P20_heater_params *p, int wait) { return put(conn, addr, 8202, p, wait); }
int P20_evap_get_status(int conn, uint16_t addr, P20_evap_status *s, int wait)
{
    return get(conn, addr, 8304, s, read_wait(wait));
}
int P20_evap_get_params(int conn, uint16_t addr, P20_evap_params *p, int wait)
{
    return get(conn, addr, 8201, p, read_wait(wait));
}
int P20_evap_set_params(int conn, uint16_t addr, const P20_evap_params *p, int wait) { return put(conn, addr, 8202, p, wait); }
int P20_cond_get_status(int conn, P20_cond_status *s, int wait)
{
    return get(conn, P20_COND_ADDRESS, 8303, s, read_wait(wait));
}
int P20_cond_get_params(int conn, P20_cond_params *p, int wait)
{
    return get(conn, P20_COND_ADDRESS, 8201, p, read_wait(wait));
}
int P20_cond_set_params(int conn, const P20_cond_params *p, int wait) { return put(conn, P20_COND_ADDRESS, 8202, p, wait); }

int P20_hmi_set_manual_mode(int conn, uint16_t addr, const P20_hmi_mode_manual *m, int wait) { return put(conn, addr, 8411, m, wait); }
int P20_heater_set_manual_mode(int conn, uint16_t addr, const P20_heater_mode_manual *m, int wait) { return put(conn, addr, 8412, m, wait); }
int P20_cond_set_manual_mode(int conn, const P20_cond_mode_manual *m, int wait) { return put(conn, P20_COND_ADDRESS, 8413, m, wait); }
int P20_evap_set_manual_mode(int conn, uint16_t addr, const P20_evap_mode_manual *m, int wait) { return put(conn, addr, 8414, m, wait); }
