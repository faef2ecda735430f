// Which transport each connection-string prefix opens, and the platform services that
// transports bring. A new transport adds its line here; nothing else in the table code
// changes.

#include "link/transport.h"

#include "link/bt.h"
#include "link/net.h"
#include "link/serial.h"
#include "link/usb_ftdi.h"
#include "link/usb_univ.h"

#include <cstring>

const comm_transport_entry comm_transports[] = {
    {"USBU", &usbuniv_transport},
    {"USBF", &usbftdi_transport},
    {"USBS", &usbftdi_transport},
    {"USRT", &serial_transport},
    {"BLTH", &bt_transport},
    {"NETW", &net_transport},
};
const int comm_transports_num = int(sizeof comm_transports / sizeof comm_transports[0]);

const comm_platform_hooks comm_platform = {
    bt_init_stack,
    bt_shut,
    comm_usb_register,
    comm_usb_deregister,
};

const comm_transport_ops *comm_find_transport(const char *prefix)
{
    if (!prefix) return nullptr;
    for (int i = 0; i < comm_transports_num; ++i)
        if (std::strcmp(comm_transports[i].prefix, prefix) == 0) return comm_transports[i].ops;
    return nullptr;
}
