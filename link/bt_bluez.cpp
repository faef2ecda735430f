// The Bluetooth stack's system side over BlueZ: RFCOMM sockets, the adapter and a raw
// HCI socket for the inquiry from libbluetooth; the PIN agent is in bt_agent.cpp.

#include "link/bt_ms.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <bluetooth/rfcomm.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

int bt_agent_register(const char *address, const char *pin);  // bt_agent.cpp
void bt_agent_unregister(int token);

namespace {

int bz_rfcomm_socket() { return socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, BTPROTO_RFCOMM); }

// The address comes in reading order and BlueZ wants it reversed: for AA:BB:CC:DD:EE:FF,
// address[0] is 0xAA and lands in b[5], 0xFF lands in b[0]. On the non-blocking socket -1 with
// EINPROGRESS means the connect is still going on, so the caller has to read errno before any
// other call.
int bz_rfcomm_connect(int fd, const uint8_t address[6], int channel)
{
    sockaddr_rc a;
    std::memset(&a, 0, sizeof a);
    a.rc_family = AF_BLUETOOTH;
    for (int i = 0; i < 6; ++i) a.rc_bdaddr.b[i] = address[5 - i];  // least significant first
    a.rc_channel = uint8_t(channel);
    return connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
}

// With a null address hci_get_route looks for any adapter that is up, so one that is present but
// down counts as none.
int bz_adapter() { return hci_get_route(nullptr); }

int bz_hci_open(int adapter)
{
    int fd = hci_open_dev(adapter);
    if (fd < 0) return -1;
    hci_filter f;
    // From an empty filter, only event packets with the codes set below get through; a new event
    // handled in bt_hci_parse must be added here too.
    hci_filter_clear(&f);
    hci_filter_set_ptype(HCI_EVENT_PKT, &f);
    for (int e : {EVT_INQUIRY_COMPLETE, EVT_INQUIRY_RESULT, EVT_INQUIRY_RESULT_WITH_RSSI, EVT_EXTENDED_INQUIRY_RESULT,
                  EVT_REMOTE_NAME_REQ_COMPLETE, EVT_CMD_STATUS, EVT_CMD_COMPLETE})
        hci_filter_set_event(e, &f);
    if (setsockopt(fd, SOL_HCI, HCI_FILTER, &f, sizeof f) < 0) {
        hci_close_dev(fd);
        return -1;
    }
    return fd;
}

int bz_hci_send(int fd, uint16_t ogf, uint16_t ocf, const void *param, int length)
{
    // An HCI command carries its parameter length in one byte, so 256 would be sent as 0 without
    // this check.
    if (length < 0 || length > 255) return -1;
    return hci_send_cmd(fd, ogf, ocf, uint8_t(length), const_cast<void *>(param)) < 0 ? -1 : 0;
}

void bz_hci_close(int fd) { hci_close_dev(fd); }

} // namespace

const bt_ms_backend bt_ms_bluez_backend = {
    bz_rfcomm_socket, bz_rfcomm_connect, bz_adapter,        bz_hci_open,
    bz_hci_send,      bz_hci_close,      bt_agent_register, bt_agent_unregister,
};
