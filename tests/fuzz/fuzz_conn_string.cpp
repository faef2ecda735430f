// Connection strings as the operator, a stored setting or a discovery answer may give
// them: parsing, the display name, masking and the Bluetooth rewrite.
#include "link/comm.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 400) return 0;
    std::string s(reinterpret_cast<const char *>(data), size);
    s = s.substr(0, std::strlen(s.c_str()));
    comm_conn_params p;
    if (comm_parse_conn_string(s.c_str(), &p) == 0) {
        if (std::strlen(p.serial) > COMM_SERIAL_MAX || std::strlen(p.path) > 255 ||
            std::strlen(p.address) > COMM_NET_ADDR_MAX || std::strlen(p.pin) > COMM_BT_PIN_MAX)
            abort();
        if (std::strcmp(p.prefix, "NETW") == 0 && (p.port < 1 || p.port > 65535)) abort();
        // The FTDI serial mode takes any word length and opens others with 8.
        if (std::strcmp(p.prefix, "USRT") == 0 && p.has_line_settings &&
            (p.data_bits < 5 || p.data_bits > 8))
            abort();
    }
    char out[COMM_CONN_STRING_SIZE];
    comm_get_devid_string(s.c_str(), out);
    if (std::strlen(out) >= COMM_CONN_STRING_SIZE) abort();
    char masked[COMM_CONN_STRING_SIZE];
    comm_mask_conn_string(s.c_str(), masked, sizeof masked);
    if (std::strlen(masked) >= sizeof masked) abort();
    char bt[COMM_CONN_STRING_SIZE] = {0};
    std::strncpy(bt, s.c_str(), sizeof bt - 1);
    comm_set_conn_string_bt(bt, 2, "1234", 100);
    if (std::strlen(bt) >= sizeof bt) abort();
    return 0;
}
