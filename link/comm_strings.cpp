// Connection strings: a transport prefix and slash-separated fields.

#include "link/comm.h"

#include "link/utils.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The longest strings built below have seven fields; split_fields stops after sixteen and ignores
// the text behind them.
const int kMaxFields = 16;

// Splits buf (modified) at '/', skipping empty fields.
int split_fields(char *buf, char **fields, int max)
{
    int n = 0;
    char *p = buf;
    while (*p && n < max) {
        while (*p == '/') ++p;
        if (!*p) break;
        // The pointers lead into buf, so the fields live only as long as the caller's buffer. As
        // empty fields are skipped, "USBF//A1" gives "USBF" and "A1": an empty value would move
        // every later field down by one.
        fields[n++] = p;
        while (*p && *p != '/') ++p;
        if (*p) *p++ = 0;
    }
    return n;
}

bool fits(const char *text, size_t max) { return std::strlen(text) <= max; }

// Five numbers: baud, data bits, stop bits, parity, flow. The FTDI serial mode takes
// any word length (it opens others with 8); a serial port only 5 to 8.
int parse_line_settings(char **f, int n, comm_conn_params *p, bool any_data_bits = false)
{
    // Fields after the fifth are ignored.
    if (n < 5) return -1;
    // All five numbers are parsed into v before any is stored, so a bad one leaves
    // has_line_settings and the line fields as they were.
    long v[5];
    if (utils_parse_int(f[0], 1, INT_MAX, &v[0]) ||
        utils_parse_int(f[1], any_data_bits ? INT_MIN : 5, any_data_bits ? INT_MAX : 8, &v[1]) ||
        utils_parse_int(f[2], INT_MIN, INT_MAX, &v[2]) || utils_parse_int(f[3], INT_MIN, INT_MAX, &v[3]) ||
        utils_parse_int(f[4], INT_MIN, INT_MAX, &v[4]))
        return -1;
    p->has_line_settings = 1;
    p->baud = int(v[0]);
    p->data_bits = int(v[1]);
    p->stop_bits = int(v[2]);
    p->parity = int(v[3]);
    p->flow = int(v[4]);
    return 0;
}

int parse_serial_port(const char *whole, char **f, int n, comm_conn_params *p)
{
    if (n < 2) return -1;
    // split_fields has already cut a path at its slashes: "(/dev/ttyUSB0)" arrives as "(", "dev"
    // and "ttyUSB0)". Only the opening bracket is tested here, and the path is taken from the
    // uncut string.
    if (f[1][0] == '(') {
        // The path may hold slashes: it runs from the first "(" of the string to the next ")".
        const char *open = std::strchr(whole, '(');
        const char *close = open ? std::strchr(open + 1, ')') : nullptr;
        if (!close) return -1;
        // Counts the characters between the brackets: for "(/dev/ttyUSB0)" they lie 13 apart,
        // which gives 12.
        size_t len = size_t(close - open - 1);
        if (len == 0 || len > COMM_PATH_MAX) return -1;
        std::memcpy(p->path, open + 1, len);
        p->path[len] = 0;
        char rest[COMM_CONN_STRING_SIZE];
        // What follows the bracket, such as "/9600/8/1/0/0", is split afresh, because the number
        // of pieces in f depends on the slashes in the path.
        utils_copy_text(rest, sizeof rest, close + 1);
        char *g[kMaxFields];
        int m = split_fields(rest, g, kMaxFields);
        return parse_line_settings(g, m, p);
    }
    if (std::strncmp(f[1], "COM", 3) != 0) return -1;
    long port;
    // The digits must follow "COM" directly, so "COM+3" is refused even if the number parser would
    // accept a sign.
    if (utils_parse_int(f[1] + 3, 1, 65535, &port) || f[1][3] == '+' || f[1][3] == '-') return -1;
    // COM numbers start at 1 and the ttyS devices at 0: COM1 becomes /dev/ttyS0 and COM3 becomes
    // /dev/ttyS2.
    std::snprintf(p->path, sizeof p->path, "/dev/ttyS%ld", port - 1);
    return parse_line_settings(f + 2, n - 2, p);
}

} // namespace

// 0 parsed; -1 unknown device or invalid fields; -2 a number missing (USBS, NETW);
// -3 a network address missing or too long.
int comm_parse_conn_string(const char *s, comm_conn_params *p)
{
    if (!p) return -1;
    // Cleared before any check, so a refused string leaves no values of an earlier parse. A
    // failure further down may still leave the prefix and some fields set.
    std::memset(p, 0, sizeof *p);
    if (!s) return -1;
    size_t len = strnlen(s, COMM_CONN_STRING_SIZE);
    // A longer string is refused rather than cut: a cut path or address would name
    // something else.
    if (len == 0 || len >= COMM_CONN_STRING_SIZE) return -1;
    char buf[COMM_CONN_STRING_SIZE];
    // len is at most 127 here, so the terminator fits too. The split writes into this copy, and s
    // stays whole for parse_serial_port.
    std::memcpy(buf, s, len + 1);
    char *f[kMaxFields];
    int n = split_fields(buf, f, kMaxFields);
    if (n == 0 || std::strlen(f[0]) != 4) return -1;
    // Five bytes: the four letters and their terminator.
    std::memcpy(p->prefix, f[0], 5);
    const char *pre = p->prefix;

    if (std::strcmp(pre, "USBU") == 0) {
        unsigned long vid, pid;
        // Both ids are hexadecimal without regard to their look: "USBU/A1/1a2b/0001" gives vendor
        // id 6699 and product id 1. Zero is refused for either.
        if (n < 4 || !fits(f[1], COMM_SERIAL_MAX) || utils_parse_hex(f[2], 0xFFFF, &vid) ||
            utils_parse_hex(f[3], 0xFFFF, &pid) || vid == 0 || pid == 0)
            return -1;
        utils_copy_text(p->serial, sizeof p->serial, f[1]);
        p->vendor_id = unsigned(vid);
        p->product_id = unsigned(pid);
        return 0;
    }
    if (std::strcmp(pre, "USBF") == 0) {
        // Only the serial is needed; ids that comm_make_conn_string_usb appends for this prefix
        // are not read, and both stay 0.
        if (n < 2 || !fits(f[1], COMM_SERIAL_MAX)) return -1;
        utils_copy_text(p->serial, sizeof p->serial, f[1]);
        return 0;
    }
    if (std::strcmp(pre, "USBS") == 0) {
        if (n < 2 || !fits(f[1], COMM_SERIAL_MAX)) return -1;
        utils_copy_text(p->serial, sizeof p->serial, f[1]);
        // Any failure of the line settings becomes -2, an out-of-range number as well as a missing
        // one.
        return parse_line_settings(f + 2, n - 2, p, true) == 0 ? 0 : -2;
    }
    if (std::strcmp(pre, "USRT") == 0) return parse_serial_port(s, f, n, p);
    if (std::strcmp(pre, "BLTH") == 0) {
        long channel, timeout;
        // The order is address, channel, PIN, time-out. The two fields that
        // comm_make_conn_string_bt adds after them are not needed to connect and are not read.
        if (n < 5 || !fits(f[1], COMM_BT_ADDR_MAX) || !fits(f[3], COMM_BT_PIN_MAX) ||
            utils_parse_int(f[2], 0, INT_MAX, &channel) || utils_parse_int(f[4], 0, INT_MAX, &timeout))
            return -1;
        utils_copy_text(p->address, sizeof p->address, f[1]);
        utils_copy_text(p->pin, sizeof p->pin, f[3]);
        p->channel = int(channel);
        p->timeout_ms = int(timeout);
        return 0;
    }
    if (std::strcmp(pre, "NETW") == 0) {
        // The address is tested first, so a string lacking both address and port reports -3, not
        // -2.
        if (n < 2 || !fits(f[1], COMM_NET_ADDR_MAX)) return -3;
        long port, timeout;
        if (n < 4 || utils_parse_int(f[2], 1, 65535, &port) || utils_parse_int(f[3], 0, INT_MAX, &timeout))
            return -2;
        utils_copy_text(p->address, sizeof p->address, f[1]);
        p->port = int(port);
        p->timeout_ms = int(timeout);
        return 0;
    }
    return -1;
}

namespace {

// Writes the formatted text when it fits the 128-byte buffer; -1 otherwise.
int put(char *buffer, int written)
{
    // snprintf returns the length the whole text would need, so 128 or more means it was cut; 127
    // characters plus the terminator is the longest that passes.
    return written >= 0 && written < COMM_CONN_STRING_SIZE ? 0 : -1;
}

// A slash inside a value would start a new field, and an empty value would vanish in split_fields.
bool field_ok(const char *text) { return text && *text && !std::strchr(text, '/'); }

} // namespace

int comm_make_conn_string_usb(char *buffer, const char *prefix, const char *serial, int vendor_id,
                              int product_id)
{
    if (!buffer || !prefix || !field_ok(serial) || !fits(serial, COMM_SERIAL_MAX)) return -1;
    if (std::strcmp(prefix, "USBU") != 0 && std::strcmp(prefix, "USBF") != 0) return -1;
    // The ids are masked to 16 bits and padded to four hex digits: 0x403 is written as "0403".
    return put(buffer, std::snprintf(buffer, COMM_CONN_STRING_SIZE, "%s/%s/%.4x/%.4x", prefix, serial,
                                     unsigned(vendor_id) & 0xFFFF, unsigned(product_id) & 0xFFFF));
}

int comm_make_conn_string_ftdi_serial(char *buffer, const char *serial, int baud, int data_bits,
                                      int stop_bits, int parity, int flow)
{
    if (!buffer || !field_ok(serial) || !fits(serial, COMM_SERIAL_MAX)) return -1;
    // The numbers are written unchecked; a baud of 0, for one, is refused only when the string is
    // parsed.
    return put(buffer, std::snprintf(buffer, COMM_CONN_STRING_SIZE, "%s/%s/%d/%d/%d/%d/%d", "USBS",
                                     serial, baud, data_bits, stop_bits, parity, flow));
}

int comm_make_conn_string_serial(char *buffer, int port, int baud, int data_bits, int stop_bits,
                                 int parity, int flow)
{
    unsigned short number = (unsigned short)port;
    if (!buffer || number == 0) return -1;
    return put(buffer, std::snprintf(buffer, COMM_CONN_STRING_SIZE, "%s/COM%d/%d/%d/%d/%d/%d", "USRT",
                                     int(number), baud, data_bits, stop_bits, parity, flow));
}

int comm_make_conn_string_serial_path(char *buffer, const char *path, int baud, int data_bits,
                                      int stop_bits, int parity, int flow)
{
    // The parser takes the path up to the first ")", at most 63 characters.
    if (!buffer || !path || !*path || !fits(path, COMM_PATH_MAX) || std::strchr(path, ')')) return -1;
    // The brackets let the path keep its slashes when parse_serial_port reads it back.
    return put(buffer, std::snprintf(buffer, COMM_CONN_STRING_SIZE, "%s/(%s)/%d/%d/%d/%d/%d", "USRT",
                                     path, baud, data_bits, stop_bits, parity, flow));
}

int comm_make_conn_string_net(char *buffer, const char *address, int port, int timeout_ms)
{
    if (!buffer || !field_ok(address) || !fits(address, COMM_NET_ADDR_MAX)) return -1;
    // Formatted aside, so that a text that does not fit leaves the caller an empty buffer instead
    // of a cut address. The buffer must have the full 128 bytes, as all of them are cleared then.
    char tmp[COMM_CONN_STRING_SIZE * 2];
    int n = std::snprintf(tmp, sizeof tmp, "%s/%s/%d/%d", "NETW", address, int((unsigned short)port),
                          timeout_ms);
    if (put(buffer, n) != 0) {
        std::memset(buffer, 0, COMM_CONN_STRING_SIZE);
        return -1;
    }
    std::memcpy(buffer, tmp, size_t(n) + 1);
    return 0;
}

int comm_make_conn_string_bt(char *buffer, const char *address, const char *name, int cod,
                             int channel, const char *pin, int timeout_ms)
{
    if (!buffer || !address || !name || !pin) return -1;
    // At most four characters of the PIN are written. An empty name becomes "Unknown", which
    // comm_get_devid_string recognises as no name.
    return put(buffer, std::snprintf(buffer, COMM_CONN_STRING_SIZE, "%s/%s/%d/%.4s/%d/%d/%s", "BLTH",
                                     address, channel, pin, timeout_ms, cod, *name ? name : "Unknown"));
}

int comm_set_conn_string_bt(char *conn_string, int channel, const char *pin, int timeout_ms)
{
    if (!conn_string || !pin) return -1;
    size_t len = strnlen(conn_string, COMM_CONN_STRING_SIZE);
    if (len >= COMM_CONN_STRING_SIZE) return -1;
    char buf[COMM_CONN_STRING_SIZE];
    std::memcpy(buf, conn_string, len + 1);
    char *f[kMaxFields];
    int n = split_fields(buf, f, kMaxFields);
    // All seven fields must be there, because the last two are carried over as text into the new
    // string.
    if (n < 7 || std::strcmp(f[0], "BLTH") != 0) return -1;
    char out[COMM_CONN_STRING_SIZE * 2];
    int w = std::snprintf(out, sizeof out, "%s/%s/%d/%.4s/%d/%s/%s", "BLTH", f[1], channel, pin,
                          timeout_ms, f[5], f[6]);
    if (put(out, w) != 0) return -1;
    // The caller's string changes only once the new one is known to fit. It can grow, for example
    // when channel 1 becomes 12, so its buffer must hold 128 bytes whatever its present length.
    std::memcpy(conn_string, out, size_t(w) + 1);
    return 0;
}

int comm_get_devid_string(const char *s, char *output)
{
    if (!output) return -1;
    std::memset(output, 0, COMM_CONN_STRING_SIZE);
    if (!s) return -1;
    const char *first = std::strchr(s, '/');
    // Without a slash there is no device field: the result is 0 with an empty output, so callers
    // must look at the text as well.
    if (!first) return 0;
    if (std::strncmp(s, "BLTH", 4) == 0) {
        // The name is the last field and identifies the device when known; "Unknown" falls through
        // to the address in the second field.
        const char *last = std::strrchr(s, '/');
        if (std::strcmp(last + 1, "Unknown") != 0) {
            // Copied only when it fits whole.
            if (utils_copy_text(output, COMM_CONN_STRING_SIZE, last + 1) != 0)
                std::memset(output, 0, COMM_CONN_STRING_SIZE);
            return 0;
        }
    }
    // Takes the second field: "USRT/COM3/9600/8/1/0/0" gives "COM3", while a bracketed path is
    // given whole, without its brackets.
    const char *begin = first + 1, *end;
    if (*begin == '(') {
        ++begin;
        end = std::strchr(begin, ')');
        if (!end) return 0;
    } else {
        end = std::strchr(begin, '/');
        if (!end) end = begin + std::strlen(begin);
    }
    size_t n = size_t(end - begin);
    if (n + 1 > COMM_CONN_STRING_SIZE) return 0;
    std::memcpy(output, begin, n);
    output[n] = 0;
    return 0;
}

const char *comm_mask_conn_string(const char *s, char *output, int size)
{
    // A literal is returned here, so the result can be printed even without a usable buffer.
    if (!output || size <= 0) return "";
    output[0] = 0;
    if (!s) return output;
    if (std::strncmp(s, "BLTH", 4) != 0) {
        utils_copy_text(output, size_t(size), s);
        return output;
    }
    // The PIN is the fourth non-empty field.
    int o = 0, field = 0;
    // A field is counted at its first character, so doubled slashes do not shift the count and it
    // agrees with split_fields.
    bool in_field = false;
    for (const char *p = s; *p && o < size - 1; ++p) {
        if (*p == '/') {
            in_field = false;
            output[o++] = *p;
            continue;
        }
        if (!in_field) {
            in_field = true;
            ++field;
            if (field == 4) {
                for (const char *m = "****"; *m && o < size - 1; ++m) output[o++] = *m;
            }
        }
        if (field != 4) output[o++] = *p;
    }
    output[o] = 0;
    return output;
}
