#ifndef ORVANE_LINK_USB_FTDI_H
#define ORVANE_LINK_USB_FTDI_H

#include "link/comm.h"
#include "link/transport.h"

#include <cstdint>

// FTDI USB transport: "USBF" strings keep the converter's own line settings, "USBS"
// strings set them. Also the listing of attached FTDI devices and the converter's
// configuration EEPROM.

#define USBFTDI_DESC_SIZE 64      // description places of the listing
#define USBFTDI_RX_SIZE 4096      // bytes read ahead from the device
#define USBFTDI_EEPROM_SIZE 128
#define USBFTDI_VENDOR_ID 0x0403  // the converters' own vendor id

// The library's side, so that the transport's logic runs against a fake in tests.
// Every call may come from the connection thread, a writer's thread or the GUI thread
// at once (never two writes at once).
struct usbftdi_device_info {
    char description[USBFTDI_DESC_SIZE];
    char serial[COMM_SERIAL_MAX + 2];
};
struct usbftdi_backend {
    // Attached devices: their count (at most max), or -1 when the library fails.
    int (*list)(usbftdi_device_info *out, int max);
    void *(*open)(const char *serial);  // the device handle, or null
    void (*close)(void *dev);
    int (*purge)(void *dev);            // drops what is queued both ways: 0 or < 0
    int (*set_baud)(void *dev, int baud);
    // bits 5 to 8; stop 0 one, 1 one and a half, 2 two; parity 0 none, 1 odd, 2 even
    int (*set_line)(void *dev, int bits, int stop, int parity);
    int (*set_flow)(void *dev, int rtscts);
    // Received bytes (0 when none came), returning within a few milliseconds; < 0 when
    // the device failed or is gone.
    int (*read)(void *dev, uint8_t *buffer, int size);
    // Bytes written (possibly fewer than length), or < 0; time-out 0 means no limit.
    int (*write)(void *dev, const uint8_t *bytes, int length, int timeout_ms);
    int (*eeprom_read)(void *dev, int word, uint16_t *value);   // 0 or < 0
    int (*eeprom_write)(void *dev, int word, uint16_t value);   // 0 or < 0
    int (*eeprom_erase)(void *dev);                             // 0 or < 0
};
extern const usbftdi_backend usbftdi_libftdi_backend;
// Null restores libftdi. Set before connections open.
void usbftdi_set_backend(const usbftdi_backend *backend);

// The converter's values for a connection string's line settings: word length 5, 6
// or 7 as given, anything else 8; stop bits 2 gives 1 (one and a half), 3 gives 2
// (two), anything else 0 (one); parity 1 and 2 as given, anything else 0; flow 1 is
// RTS/CTS, anything else none.
struct usbftdi_line {
    int bits, stop, parity, rtscts;
};
void usbftdi_line_settings(int data_bits, int stop_bits, int parity, int flow, usbftdi_line *out);

// Baud 0 leaves the converter's settings as they are ("USBF").
int usbftdi_set_params(void *ctx, int id, const char *serial, int baud, int data_bits, int stop_bits,
                       int parity, int flow);
int usbftdi_init(void **ctx);
int usbftdi_free(void **ctx);
int usbftdi_connect(void *ctx);
int usbftdi_disconnect(void *ctx);
int usbftdi_read(void *ctx, void *buffer, int *length);
int usbftdi_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms);
int usbftdi_waitset(void *ctx, int mask);
int usbftdi_waitget(void *ctx, int mask, int *extra);
int usbftdi_waitfor(void **ctxs, int count, int timeout_ms);

extern const comm_transport_ops usbftdi_transport;

// A connection over the transport with parsed fields ("USBF": no line settings).
int comm_connect_ftdi(int *id, const comm_conn_params *params, comm_event_fn callback, int read_size,
                      int idle_timeout_ms, void *context);
int comm_connect_ftdi_serial(int *id, const comm_conn_params *params, comm_event_fn callback, int read_size,
                             int idle_timeout_ms, void *context);

// Descriptions (64-byte places) and "USBF/serial/vendor/product" strings (128-byte
// places) of the attached FTDI devices whose description and serial match the
// patterns; either output may be null. 0 or -1.
int usbftdi_list_devices(char *descriptions, char *strings, int max, int *count, const char *desc_pattern,
                         const char *serial_pattern, int vendor_id, int product_id);
// The same; -1 when the link library is not initialised.
int comm_list_devices_ftdi(char *descriptions, char *strings, int max, int *count, const char *desc_pattern,
                           const char *serial_pattern, int vendor_id, int product_id);

// EEPROM of an open converter: min(length, 128) / 2 little-endian words in order.
// Reading the whole 128 bytes also checks the checksum (-1 on a mismatch). A failing
// word returns the library's status.
int ftdi_read_eeprom(void *ctx, void *buffer, int length);
int ftdi_write_eeprom(void *ctx, const void *buffer, int length);
// The same on a connection; -1 for an uninitialised library, id 0, a stale id or a
// connection that is not an FTDI one.
int comm_ftdi_read_eeprom(int id, void *buffer, int length);
int comm_ftdi_write_eeprom(int id, const void *buffer, int length);
// The checksum of a 128-byte EEPROM image (its first 63 words).
uint16_t ftdi_eeprom_checksum(const uint8_t *image);

#endif
