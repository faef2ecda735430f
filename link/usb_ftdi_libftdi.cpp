// The FTDI transport's library side over libftdi1. Devices are found in the system's
// device list (no open needed) and opened by bus and address.

#include "link/usb_ftdi.h"

#include "link/log.h"
#include "link/pxx_comm.h"
#include "link/usb_utils.h"
#include "link/utils.h"

#include <cstring>
#include <ftdi.h>
#include <libusb.h>
#include <memory>
#include <new>

namespace {

const int kReadPollMs = 100;  // a read ends after this even when the device sends nothing
const int kControlTimeoutMs = 5000;

// Accepts any product under the converters' own vendor id, but only one product under the other
// vendor id.
bool is_ftdi(const usb_utils_device &d)
{
    return d.vendor_id == USBFTDI_VENDOR_ID ||
           (d.vendor_id == PXX_USB_VENDOR_ID && d.product_id == PXX_USB_PRODUCT_ID_FTDI);
}

ftdi_context *as_ftdi(void *dev) { return static_cast<ftdi_context *>(dev); }

int lib_list(usbftdi_device_info *out, int max)
{
    std::unique_ptr<usb_utils_device[]> all(new (std::nothrow) usb_utils_device[USB_UTILS_MAX_DEVICES]);
    if (!all || !out) return -1;
    int n = usb_utils_enumerate(all.get(), USB_UTILS_MAX_DEVICES);
    if (n < 0) return -1;
    int k = 0;
    for (int i = 0; i < n && k < max; ++i) {
        if (!is_ftdi(all[i])) continue;
        // Clears the whole entry first, so no uninitialised bytes remain behind the copied texts.
        std::memset(&out[k], 0, sizeof out[k]);
        utils_copy_text(out[k].description, sizeof out[k].description, all[i].product);
        utils_copy_text(out[k].serial, sizeof out[k].serial, all[i].serial);
        ++k;
    }
    return k;
}

// Enumerates afresh on each open, since a device's address can change when it is plugged in again.
// The first exact serial match wins, and a failed enumeration ends as not attached because the
// loop never runs. The returned handle belongs to the caller until lib_close.
void *lib_open(const char *serial)
{
    std::unique_ptr<usb_utils_device[]> all(new (std::nothrow) usb_utils_device[USB_UTILS_MAX_DEVICES]);
    if (!all || !serial || !*serial) return nullptr;
    int n = usb_utils_enumerate(all.get(), USB_UTILS_MAX_DEVICES);
    const usb_utils_device *dev = nullptr;
    for (int i = 0; i < n && !dev; ++i)
        if (is_ftdi(all[i]) && std::strcmp(all[i].serial, serial) == 0) dev = &all[i];
    if (!dev) {
        log_write("FTDI", "FTDI device '%s' is not attached\n", serial);
        return nullptr;
    }
    ftdi_context *f = ftdi_new();
    if (!f) return nullptr;
    if (ftdi_usb_open_bus_addr(f, uint8_t(dev->bus), uint8_t(dev->address)) < 0) {
        log_write("FTDI", "FTDI device '%s': %s\n", serial, ftdi_get_error_string(f));
        // The context exists even though the open failed, and its error text must be read before
        // it is freed.
        ftdi_free(f);
        return nullptr;
    }
    // Replaces libftdi's much longer default. Without it one quiet device would hold up the
    // polling loop in usbftdi_waitfor and delay a stop request.
    f->usb_read_timeout = kReadPollMs;
    return f;
}

void lib_close(void *dev)
{
    ftdi_usb_close(as_ftdi(dev));
    ftdi_free(as_ftdi(dev));
}

int lib_purge(void *dev) { return ftdi_tcioflush(as_ftdi(dev)); }
int lib_set_baud(void *dev, int baud) { return ftdi_set_baudrate(as_ftdi(dev), baud); }

int lib_set_line(void *dev, int bits, int stop, int parity)
{
    // Plain casts suffice because stop 0, 1, 2 and parity 0, 1, 2 equal libftdi's STOP_BIT_1,
    // STOP_BIT_15, STOP_BIT_2 and NONE, ODD, EVEN.
    return ftdi_set_line_property(as_ftdi(dev), ftdi_bits_type(bits), ftdi_stopbits_type(stop),
                                  ftdi_parity_type(parity));
}

int lib_set_flow(void *dev, int rtscts)
{
    return ftdi_setflowctrl(as_ftdi(dev), rtscts ? SIO_RTS_CTS_HS : SIO_DISABLE_FLOW_CTRL);
}

int lib_read(void *dev, uint8_t *buffer, int size)
{
    int n = ftdi_read_data(as_ftdi(dev), buffer, size);
    // A quiet device that sent not even its status in time is not an error.
    if (n == LIBUSB_ERROR_TIMEOUT) return 0;
    // libftdi strips the status bytes from each packet, so 0 means that no data came; other
    // negative codes go up as failures.
    return n;
}

int lib_write(void *dev, const uint8_t *bytes, int length, int timeout_ms)
{
    ftdi_context *f = as_ftdi(dev);
    // Kept in the shared context rather than passed along, which works because two writes never
    // run at once on a device.
    f->usb_write_timeout = timeout_ms;  // 0: no limit
    return ftdi_write_data(f, bytes, length);
}

int lib_eeprom_read(void *dev, int word, uint16_t *value)
{
    unsigned short v = 0;
    int r = ftdi_read_eeprom_location(as_ftdi(dev), word, &v);
    // On failure the caller's value is left unchanged.
    if (r == 0 && value) *value = v;
    return r;
}

// The converter's own EEPROM write request, one word at a time, whatever the address.
int lib_eeprom_write(void *dev, int word, uint16_t value)
{
    ftdi_context *f = as_ftdi(dev);
    if (!f->usb_dev) return -1;
    // The value and the word number travel in the request's own fields, so there is no data stage
    // and the buffer is null.
    int r = libusb_control_transfer(f->usb_dev, FTDI_DEVICE_OUT_REQTYPE, SIO_WRITE_EEPROM_REQUEST, value,
                                    uint16_t(word), nullptr, 0, kControlTimeoutMs);
    return r < 0 ? r : 0;
}

int lib_eeprom_erase(void *dev) { return ftdi_erase_eeprom(as_ftdi(dev)); }

} // namespace

const usbftdi_backend usbftdi_libftdi_backend = {
    lib_list,  lib_open,  lib_close,       lib_purge,        lib_set_baud,    lib_set_line,
    lib_set_flow, lib_read, lib_write,     lib_eeprom_read,  lib_eeprom_write, lib_eeprom_erase,
};
