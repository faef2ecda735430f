#ifndef ORVANE_LINK_BT_MS_H
#define ORVANE_LINK_BT_MS_H

#include "link/bt.h"

#include <cstdint>

// The system's Bluetooth stack over BlueZ: RFCOMM stream sockets, the device inquiry
// over a raw HCI socket, and PIN pairing through BlueZ's agent interface.

#define BT_MS_INQUIRY_LENGTH 10          // units of 1.28 s: 12.8 s
#define BT_MS_INQUIRY_LIMIT_MS 20000     // the longest the inquiry phase is waited for
#define BT_MS_NAME_LIMIT_MS 5000         // each name request

// The system's side, so that the stack's logic runs against a fake in tests.
struct bt_ms_backend {
    // A non-blocking RFCOMM stream socket, or -1 with errno set.
    int (*rfcomm_socket)();
    // connect() of the socket to the device (address as 6 bytes, first the most
    // significant) and channel: 0, or -1 with errno (EINPROGRESS while it goes on).
    int (*rfcomm_connect)(int fd, const uint8_t address[6], int channel);
    int (*adapter)();         // the first adapter's id, or -1 when there is none
    // A raw HCI socket on the adapter that receives the inquiry's events; -1 on failure.
    int (*hci_open)(int adapter);
    int (*hci_send)(int fd, uint16_t ogf, uint16_t ocf, const void *param, int length);  // 0 or -1
    void (*hci_close)(int fd);
    // Lets BlueZ ask for the PIN of this device while it is registered: a token > 0,
    // or 0 when no agent could be registered (the connect goes on without one).
    int (*agent_register)(const char *address, const char *pin);
    void (*agent_unregister)(int token);
};
extern const bt_ms_backend bt_ms_bluez_backend;
// Null restores BlueZ. Set before the link library starts.
void bt_ms_set_backend(const bt_ms_backend *backend);
const bt_ms_backend *bt_ms_backend_in_use();

extern const bt_stack_t bt_ms_stack;
int bt_ms_init_stack();

int bt_ms_set_params(void *ctx, int id, const char *address, int channel, const char *pin, int timeout_ms);
int bt_ms_init(void **ctx);
int bt_ms_free(void **ctx);
int bt_ms_connect(void *ctx);
int bt_ms_disconnect(void *ctx);
int bt_ms_read(void *ctx, void *buffer, int *length);
int bt_ms_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms);
int bt_ms_waitset(void *ctx, int mask);
int bt_ms_waitget(void *ctx, int mask, int *extra);
int bt_ms_waitfor(void **ctxs, int count, int timeout_ms);
int bt_ms_adapter_available();

// One HCI event packet (packet type 4, event code, parameter length, parameters) as
// the inquiry reads it. Everything is checked against the packet's length.
#define BT_HCI_MAX_FOUND 32
struct bt_hci_found {
    uint8_t bdaddr[6];  // as on the air: least significant byte first
    uint8_t pscan_rep_mode;
    uint16_t clock_offset;
    uint32_t cod;
    char name[249];     // from an extended inquiry result; empty when none
};
struct bt_hci_event {
    int code;         // event code; -1 for a packet that is not a whole event
    int status;       // command status, inquiry complete, remote name complete
    uint16_t opcode;  // command status, command complete
    int count;        // inquiry results in found
    bt_hci_found found[BT_HCI_MAX_FOUND];
    uint8_t bdaddr[6];  // remote name complete
    char name[249];
};
int bt_hci_parse(const uint8_t *packet, int length, bt_hci_event *event);
// "AA:BB:CC:DD:EE:FF" from an address as on the air.
void bt_hci_address_text(const uint8_t bdaddr[6], char out[18]);

// The PIN agent's table: which device may be answered with which PIN.
int bt_agent_table_add(const char *address, const char *pin);  // token > 0, or 0 when full
void bt_agent_table_remove(int token);
// The PIN for a BlueZ device object path (".../dev_AA_BB_CC_DD_EE_FF"): 0 with the
// PIN in pin, or -1 when no connect asks for that device.
int bt_agent_answer_pin(const char *device_path, char *pin, int size);

#endif
