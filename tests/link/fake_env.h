#ifndef ORVANE_TESTS_LINK_FAKE_ENV_H
#define ORVANE_TESTS_LINK_FAKE_ENV_H

// What tests of the instrument seeker and the main window set up around the link
// library: discovery on loopback only, and USB instruments played by the fakes.

#include "link/net_broadcast.h"
#include "link/pxx_comm.h"
#include "link/usb_ftdi.h"
#include "link/usb_univ.h"
#include "tests/link/fake_ftdi.h"
#include "tests/link/fake_usb.h"

namespace fakeenv {

// Requests go to loopback only and answers come in on an ephemeral port; the
// discovery table, which outlives a seeker, starts empty.
inline void useLoopbackDiscovery()
{
    const char *lo[] = {"127.0.0.1"};
    net_broadcast_set_targets(lo, 1);
    net_broadcast_set_listen("127.0.0.1", 0);
    PXX_net_broadcast_reset_list();
}

inline void restoreDiscovery()
{
    net_broadcast_set_targets(nullptr, 0);
    net_broadcast_set_listen(nullptr, NET_BROADCAST_PORT);
}

// USB devices and their arrival played in memory, with nothing attached.
inline void useFakeUsb()
{
    fakeusb::Fake::get().reset();
    fakeftdi::Fake::get().reset();
    fakeusb::Monitor::get().reset();
    usbuniv_set_backend(&fakeusb::Fake::backend);
    usbftdi_set_backend(&fakeftdi::Fake::backend);
    usb_set_monitor_backend(&fakeusb::Monitor::backend);
}

inline void restoreUsb()
{
    usbuniv_set_backend(nullptr);
    usbftdi_set_backend(nullptr);
    usb_set_monitor_backend(nullptr);
}

} // namespace fakeenv

#endif
