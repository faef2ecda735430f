#include "device/p21_comm.h"

#include "device/whole_reply.h"

namespace {

int request(int conn, uint16_t addr, int code, const void *payload, int payload_len, void *record, int size,
            int timeout, int wait)
{
    return whole_reply::node_request("P21", conn, addr, code, payload, payload_len, record, size, timeout, wait);
}

template <class T>
int get(int conn, uint16_t addr, int code, T *record, int timeout, int wait)
{
    return whole_reply::node_get("P21", conn, addr, code, record, timeout, wait);
}

template <class T>
int put(int conn, uint16_t addr, int code, const T *record, int timeout, int wait)
{
    return whole_reply::node_put("P21", conn, addr, code, record, timeout, wait);
}

} // namespace

int P21_get_fw_version(int conn, uint16_t addr, char *version, int wait)
{
    if (!version) return -2;
    return whole_reply::node_text(conn, addr, 8001, version, 250, wait);
}

int P21_set_serial(int conn, uint16_t addr, const char *serial, int wait)
{
    if (!serial) return -2;
    return request(conn, addr, 8104, serial, 8, nullptr, 0, 250, wait);
}

int P21_get_serial(int conn, uint16_t addr, char *serial, int wait)
{
    return whole_reply::node_text(conn, addr, 8007, serial, 500, wait);
}

int P21_get_time(int conn, uint16_t addr, P21_time_t *t, int wait)
{
    return get(conn, addr, 8002, t, 1000, read_wait(wait));
}
int P21_set_time(int conn, uint16_t addr, const P21_time_t *t, int wait) { return put(conn, addr, 8003, t, 1000, wait); }

int P21_erase_ext_flash(int conn, uint16_t addr, uint8_t *value, int wait)
{
    return whole_reply::node_erase_ext_flash("P21", conn, addr, value, 20000, wait);
}

int P21_read_ext_flash(int conn, uint16_t addr, uint16_t block, uint8_t *data, int wait)
{
    return whole_reply::node_read_ext_flash("P21", conn, addr, block, data, 1000, wait);
}

int P21_write_ext_flash(int conn, uint16_t addr, uint16_t block, const uint8_t *data, unsigned length, int wait)
{
    return whole_reply::node_write_ext_flash("P21", conn, addr, block, data, length, P21_EXT_FLASH_WRITE_MAX, 1000,
                                             wait);
}

int P21_flash_FW(int conn, uint16_t addr, uint32_t flag, uint32_t value, int wait)
{
    return whole_reply::node_flash_fw("P21", conn, addr, flag, value, wait);
}

int P21_ctrl_get_status(int c, uint16_t a, P21_ctrl_status_t *s, int w)
{
    return get(c, a, 8301, s, 1000, read_wait(w));
}
int P21_ctrl_get_status_evap_water(int c, uint16_t a, P21_ctrl_status_evap_water_t *s, int w)
{
    return get(c, a, 8302, s, 1000, read_wait(w));
}
int P21_ctrl_get_status_evap_air1(int c, uint16_t a, P21_ctrl_status_evap_air1_t *s, int w)
{
    return get(c, a, 8303, s, 1000, read_wait(w));
}
int P21_ctrl_get_status_evap_air2(int c, uint16_t a, P21_ctrl_status_evap_air2_t *s, int w)
{
    return get(c, a, 8304, s, 1000, read_wait(w));
}
int P21_ctrl_get_status_cond(int c, uint16_t a, P21_ctrl_status_cond_t *s, int w)
{
    return get(c, a, 8305, s, 1000, read_wait(w));
}
int P21_ctrl_get_status_fvz(int c, uint16_t a, P21_ctrl_status_fvz_t *s, int w)
{
    return get(c, a, 8306, s, 1000, read_wait(w));
}
int P21_hmi_ac_get_status(int c, uint16_t a, P21_hmi_ac_status_t *s, int w)
{
    return get(c, a, 8307, s, 1000, read_wait(w));
}
int P21_hmi_fvz_get_status(int c, uint16_t a, P21_hmi_fvz_status_t *s, int w)
{
    return get(c, a, 8308, s, 1000, read_wait(w));
}
int P21_hmi_ac2_get_status(int c, uint16_t a, P21_hmi_ac_status_t *s, int w)
{
    return get(c, a, 8309, s, 1000, read_wait(w));
}
int P21_hmi_fvz2_get_status(int c, uint16_t a, P21_hmi_fvz_status_t *s, int w)
{
    return get(c, a, 8310, s, 1000, read_wait(w));
}

int P21_ctrl_get_params_general(int c, uint16_t a, uint8_t *p, int w)
{
    if (!p) return -2;
    return request(c, a, 8202, nullptr, 0, p, P21_PARAMS_GENERAL_SIZE, 1000, read_wait(w));
}
int P21_ctrl_get_params_evap_water(int c, uint16_t a, P21_ctrl_params_evap_water_t *p, int w)
{
    return get(c, a, 8203, p, 1000, read_wait(w));
}
int P21_ctrl_get_params_evap_air1(int c, uint16_t a, P21_ctrl_params_evap_air1_t *p, int w)
{
    return get(c, a, 8204, p, 1000, read_wait(w));
}
int P21_ctrl_get_params_evap_air2(int c, uint16_t a, P21_ctrl_params_evap_air2_t *p, int w)
{
    return get(c, a, 8205, p, 1000, read_wait(w));
}
int P21_ctrl_get_params_cond(int c, uint16_t a, P21_ctrl_params_cond_t *p, int w)
{
    return get(c, a, 8206, p, 1000, read_wait(w));
}
int P21_ctrl_get_params_fvz(int c, uint16_t a, P21_ctrl_params_fvz_t *p, int w)
{
    return get(c, a, 8207, p, 1000, read_wait(w));
}
int P21_hmi_ac_get_params(int c, uint16_t a, P21_hmi_ac_params_t *p, int w)
{
    return get(c, a, 8208, p, 1000, read_wait(w));
}
int P21_hmi_fvz_get_params(int c, uint16_t a, P21_hmi_fvz_params_t *p, int w)
{
    return get(c, a, 8209, p, 1000, read_wait(w));
}

int P21_ctrl_set_params_general(int c, uint16_t a, const uint8_t *p, int w)
{
    if (!p) return -2;
    return request(c, a, 8212, p, P21_PARAMS_GENERAL_SIZE, nullptr, 0, 4000, w);
}
int P21_ctrl_set_params_evap_water(int c, uint16_t a, const P21_ctrl_params_evap_water_t *p, int w) { return put(c, a, 8213, p, 4000, w); }
int P21_ctrl_set_params_evap_air1(int c, uint16_t a, const P21_ctrl_params_evap_air1_t *p, int w) { return put(c, a, 8214, p, 4000, w); }
int P21_ctrl_set_params_evap_air2(int c, uint16_t a, const P21_ctrl_params_evap_air2_t *p, int w) { return put(c, a, 8215, p, 4000, w); }
int P21_ctrl_set_params_cond(int c, uint16_t a, const P21_ctrl_params_cond_t *p, int w) { return put(c, a, 8216, p, 4000, w); }
int P21_ctrl_set_params_fvz(int c, uint16_t a, const P21_ctrl_params_fvz_t *p, int w) { return put(c, a, 8217, p, 4000, w); }
int P21_hmi_ac_set_params(int c, uint16_t a, const P21_hmi_ac_params_t *p, int w) { return put(c, a, 8218, p, 2000, w); }
int P21_hmi_fvz_set_params(int c, uint16_t a, const P21_hmi_fvz_params_t *p, int w) { return put(c, a, 8219, p, 2000, w); }

int P21_ctrl_set_override_mode(int c, uint16_t a, const P21_ctrl_mode_override_t *m, int w) { return put(c, a, 8413, m, 200, w); }
int P21_hmi_ac_set_override_mode(int c, uint16_t a, const P21_hmi_ac_mode_override_t *m, int w) { return put(c, a, 8413, m, 200, w); }
int P21_hmi_fvz_set_override_mode(int c, uint16_t a, const P21_hmi_fvz_mode_override_t *m, int w) { return put(c, a, 8413, m, 200, w); }

int P21_get_log_info(int c, uint16_t a, P21_log_info_t *info, int w)
{
    return get(c, a, 8022, info, 1000, read_wait(w));
}

int P21_get_log_entry(int c, uint16_t a, uint32_t index, P21_log_entry_t *entry, int w)
{
    if (!entry) return -2;
    return request(c, a, 8023, &index, 4, entry, int(sizeof *entry), 1000, read_wait(w));
}

int P21_reset_log(int c, uint16_t a, int w) { return request(c, a, 8024, nullptr, 0, nullptr, 0, 80000, w); }

int P21_restart(int c, uint16_t a) { return request(c, a, 8021, nullptr, 0, nullptr, 0, 1000, 0); }
