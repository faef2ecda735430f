#ifndef ORVANE_LINK_USB_UTILS_H
#define ORVANE_LINK_USB_UTILS_H

#include "link/transport.h"

#include <cstdint>

// What the USB transports share: the attached devices as the system lists them,
// the "?" patterns of the listings, and the device list of both transports.

// One attached USB device, read from the system without opening it. Texts come from
// the device: bounded, always terminated; a serial longer than COMM_SERIAL_MAX keeps
// COMM_SERIAL_MAX + 1 characters, so that it can be told apart and refused.
struct usb_utils_device {
    uint16_t vendor_id;
    uint16_t product_id;
    uint16_t revision;
    int bus;             // bus number and device address, to open it
    int address;
    int has_interface2;  // a composite device with interface number 2
    char serial[COMM_SERIAL_MAX + 2];
    char product[64];
    char syspath[256];
};

#define USB_UTILS_MAX_DEVICES 512

// The attached USB devices (hubs included), at most max; -1 when the system's device
// list cannot be read.
int usb_utils_enumerate(usb_utils_device *out, int max);

// "?" matches any character; compared up to the end of the shorter text; an empty or
// absent pattern matches everything. 1 on a match.
int usb_pattern_match(const char *pattern, const char *text);

#endif
