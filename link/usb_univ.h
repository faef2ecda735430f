#ifndef ORVANE_LINK_USB_UNIV_H
#define ORVANE_LINK_USB_UNIV_H

#include "link/comm.h"
#include "link/transport.h"
#include "link/usb_utils.h"

#include <cstdint>

// Generic USB transport ("USBU" strings): bulk reads and writes on the instrument's
// own interface, the listing of attached instruments, and the notification of USB
// arrival and removal on a thread of its own.

#define USBUNIV_READ_SIZE 16384  // one bulk read serves many reads of the connection
// The product ids of the instruments' generic USB models, with PXX_USB_VENDOR_ID.
#define PXX_USB_PRODUCT_ID_WINUSB_MIN 0x0002
#define PXX_USB_PRODUCT_ID_WINUSB_MAX 0x000F

// The library's side, so that the transport's logic runs against a fake in tests.
struct usbuniv_backend {
    // Attached devices: their count (at most max), or -1 when they cannot be read.
    int (*list)(usb_utils_device *out, int max);
    // Opens the device and takes its interface (number 2 of a composite device, else
    // 0) with its bulk endpoints: 0 with *dev set; -1 the device did not open, -2 the
    // interface could not be taken, -3 it has no bulk endpoints in and out.
    int (*open)(const usb_utils_device *info, void **dev);
    void (*close)(void *dev);  // ends what is pending
    // Starts one bulk read into buffer: 0, or < 0 when it could not start.
    int (*start_read)(void *dev, uint8_t *buffer, int size);
    // Waits for the started read up to timeout_ms (< 0: no limit): 1 when it completed,
    // with *count bytes in the buffer; 0 when it is still pending (time-out or
    // interrupt); < 0 when it failed (the device is gone).
    int (*wait_read)(void *dev, int timeout_ms, int *count);
    // Ends the wait running now and every later one at once; from any thread.
    void (*interrupt)(void *dev);
    // Writes up to length bytes: 0 with *written (fewer on a time-out), < 0 on failure.
    int (*write)(void *dev, const uint8_t *bytes, int length, int timeout_ms, int *written);
};
extern const usbuniv_backend usbuniv_libusb_backend;
// Null restores libusb. Set before connections open.
void usbuniv_set_backend(const usbuniv_backend *backend);

int usbuniv_set_params(void *ctx, int id, int vendor_id, int product_id, const char *serial);
int usbuniv_init(void **ctx);
int usbuniv_free(void **ctx);
int usbuniv_connect(void *ctx);
int usbuniv_disconnect(void *ctx);
int usbuniv_read(void *ctx, void *buffer, int *length);
int usbuniv_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms);
int usbuniv_waitset(void *ctx, int mask);
int usbuniv_waitget(void *ctx, int mask, int *extra);
int usbuniv_waitfor(void **ctxs, int count, int timeout_ms);

extern const comm_transport_ops usbuniv_transport;

int comm_connect_usbuniv(int *id, const comm_conn_params *params, comm_event_fn callback, int read_size,
                         int idle_timeout_ms, void *context);

// "USBU/serial/vendor/product" strings (128-byte places) of the attached devices
// whose ids lie within the bounds (a pair of zero bounds takes any) and whose serial
// and product text match the two patterns. 0, or -1 when the devices cannot be read.
int usbuniv_list_devices(char *output, int max, int *count, const char *serial_pattern,
                         const char *product_pattern, int min_vendor_id, int max_vendor_id,
                         int min_product_id, int max_product_id);
// The same; -1 when the link library is not initialised.
int comm_list_devices_usb(char *output, int max, int *count, const char *serial_pattern,
                          const char *product_pattern, int min_vendor_id, int max_vendor_id,
                          int min_product_id, int max_product_id);
int comm_list_devices_usbuniv(char *output, int max, int *count);        // -1
int usbuniv_list_devices_deprecated(char *output, int max, int *count);  // -1

// The connection strings of the attached instruments into 128-byte places: the
// generic USB instruments first, then every FTDI device with the instruments' ids; at
// most max in all. Returns the generic listing's result.
int PXX_list_usb_devices(char *output, int max, int *count);

// USB arrival and removal. The monitor is the system's side of it, so that tests can
// play the events.
struct usb_monitor_backend {
    void *(*open)(int *fd);     // a monitor whose fd turns readable on events; null when none
    int (*receive)(void *mon);  // 1 for a device that arrived or left, 0 otherwise
    void (*close)(void *mon);
};
extern const usb_monitor_backend usb_udev_monitor;
// Null restores the system's monitor. Set before registering.
void usb_set_monitor_backend(const usb_monitor_backend *backend);

struct usb_event_reg_rec;  // the notification thread, the callback and its user data
// Starts the notification thread, which calls callback(user) once per device that
// arrives or leaves; while it runs, replaces the callback. 0 (also when the system
// gives no notification: nothing is reported then).
int usb_register(usb_event_reg_rec *rec, comm_usb_change_fn callback, void *user);
int usb_deregister(usb_event_reg_rec *rec);  // stops and joins the thread; 0
usb_event_reg_rec *usb_event_record();       // the library's one record
// On the library's record; -1 when the link library is not initialised.
int comm_usb_register(comm_usb_change_fn callback, void *user);
int comm_usb_deregister();

#endif
