/*
 * Reads the attached USB devices from udev into plain records, matches text against simple
 * patterns, and supplies the udev monitor behind the arrival notification. The enumeration walks
 * the devices udev lists and fills one record for each whose ids and bus position can be read,
 * looking among its children for an interface numbered 2. The monitor functions are reached
 * through the table at the end: one opens it, one takes a single event, one closes it. Each udev
 * object created here is released by the function that made it, except the monitor, which lives
 * until it is closed.
 */
#include "link/usb_utils.h"

#include "link/log.h"
#include "link/usb_univ.h"
#include "link/utils.h"

#include <cstdlib>
#include <cstring>
#include <libudev.h>

namespace {

// A sysfs attribute read as hexadecimal (idVendor, bcdDevice) or decimal (busnum).
bool attr_number(udev_device *d, const char *name, int base, long max, long *out)
{
    const char *v = udev_device_get_sysattr_value(d, name);
    if (!v || !*v) return false;
    char *end = nullptr;
    // The whole value must be a number apart from trailing newlines or spaces: "001f\n" in base 16
    // gives 31, while "1f x" is refused. On failure *out is left untouched.
    long n = std::strtol(v, &end, base);
    while (end && (*end == '\n' || *end == ' ')) ++end;
    if (!end || *end || n < 0 || n > max) return false;
    *out = n;
    return true;
}

void attr_text(udev_device *d, const char *name, char *out, size_t size)
{
    const char *v = udev_device_get_sysattr_value(d, name);
    utils_copy_text(out, size, v ? v : "");
    // sysfs ends its values with a newline
    size_t n = std::strlen(out);
    while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r')) out[--n] = 0;
}

bool has_interface_2(udev *u, udev_device *dev)
{
    udev_enumerate *e = udev_enumerate_new(u);
    if (!e) return false;
    bool found = false;
    // The parent match takes in the whole subtree, which for a hub includes the devices plugged
    // into it; hence the comparison of parents below.
    udev_enumerate_add_match_parent(e, dev);
    udev_enumerate_add_match_subsystem(e, "usb");
    udev_enumerate_add_match_property(e, "DEVTYPE", "usb_interface");
    if (udev_enumerate_scan_devices(e) == 0) {
        udev_list_entry *entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
        {
            udev_device *i = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
            if (!i) continue;
            long n;
            // Interfaces of this device only, not of a hub's children.
            if (udev_device_get_parent(i) && std::strcmp(udev_device_get_syspath(udev_device_get_parent(i)),
                                                         udev_device_get_syspath(dev)) == 0 &&
                attr_number(i, "bInterfaceNumber", 16, 255, &n) && n == 2)
                found = true;
            udev_device_unref(i);
            if (found) break;
        }
    }
    udev_enumerate_unref(e);
    return found;
}

} // namespace

int usb_utils_enumerate(usb_utils_device *out, int max)
{
    if (!out || max < 0) return -1;
    udev *u = udev_new();
    if (!u) {
        log_error("USB device list not available\n");
        return -1;
    }
    udev_enumerate *e = udev_enumerate_new(u);
    if (!e || udev_enumerate_add_match_subsystem(e, "usb") < 0 ||
        udev_enumerate_add_match_property(e, "DEVTYPE", "usb_device") < 0 || udev_enumerate_scan_devices(e) < 0) {
        if (e) udev_enumerate_unref(e);
        udev_unref(u);
        log_error("USB device list not available\n");
        return -1;
    }
    int n = 0;
    udev_list_entry *entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
    {
        // Further devices are dropped silently once the array is full, so the result never exceeds
        // max.
        if (n >= max) break;
        udev_device *d = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        // A device may have been unplugged since the scan; it is skipped.
        if (!d) continue;
        long vid, pid, rev = 0, bus, addr;
        if (attr_number(d, "idVendor", 16, 0xFFFF, &vid) && attr_number(d, "idProduct", 16, 0xFFFF, &pid) &&
            attr_number(d, "busnum", 10, 0xFFFF, &bus) && attr_number(d, "devnum", 10, 0xFFFF, &addr)) {
            // A place is used only when both ids, the bus and the address are known, so records
            // stay without gaps. The revision is optional and stays 0 when it cannot be read.
            usb_utils_device &o = out[n++];
            std::memset(&o, 0, sizeof o);
            attr_number(d, "bcdDevice", 16, 0xFFFF, &rev);
            o.vendor_id = uint16_t(vid);
            o.product_id = uint16_t(pid);
            o.revision = uint16_t(rev);
            o.bus = int(bus);
            o.address = int(addr);
            o.has_interface2 = has_interface_2(u, d);
            attr_text(d, "serial", o.serial, sizeof o.serial);
            attr_text(d, "product", o.product, sizeof o.product);
            utils_copy_text(o.syspath, sizeof o.syspath, udev_device_get_syspath(d));
        }
        udev_device_unref(d);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    return n;
}

// An empty or null pattern matches everything, and a null text counts as empty.
int usb_pattern_match(const char *pattern, const char *text)
{
    if (!pattern || !*pattern) return 1;
    if (!text) text = "";
    // Comparison stops at the end of the shorter string, and '?' stands for any one character:
    // "1?3" matches "12345" but not "12445".
    for (size_t i = 0; pattern[i] && text[i]; ++i)
        if (pattern[i] != '?' && pattern[i] != text[i]) return 0;
    return 1;
}

// Arrival and removal of USB devices (hubs included) as the device manager reports
// them.

namespace {

void *udev_monitor_open(int *fd)
{
    udev *u = udev_new();
    if (!u) return nullptr;
    // The "udev" source delivers events after the device manager has processed them, not straight
    // from the kernel.
    udev_monitor *m = udev_monitor_new_from_netlink(u, "udev");
    udev_unref(u);  // the monitor keeps its own reference
    if (!m) return nullptr;
    // The filter is set before receiving starts, so interface events do not reach the queue.
    if (udev_monitor_filter_add_match_subsystem_devtype(m, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(m) < 0) {
        udev_monitor_unref(m);
        return nullptr;
    }
    *fd = udev_monitor_get_fd(m);
    return m;
}

int udev_monitor_take(void *mon)
{
    udev_device *d = udev_monitor_receive_device(static_cast<udev_monitor *>(mon));
    if (!d) return 0;
    const char *action = udev_device_get_action(d);
    // Other actions, such as "change" or "bind", give 0, so one arrival is not reported several
    // times.
    int r = action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0) ? 1 : 0;
    udev_device_unref(d);
    return r;
}

void udev_monitor_close(void *mon) { udev_monitor_unref(static_cast<udev_monitor *>(mon)); }

} // namespace

const usb_monitor_backend usb_udev_monitor = {udev_monitor_open, udev_monitor_take, udev_monitor_close};
