#ifndef ORVANE_DEVICE_PHA_COMM_H
#define ORVANE_DEVICE_PHA_COMM_H

#include "link/pxx_comm.h"

#include <cstdint>

// Free text messages, one command code in both directions: a 32-bit little-endian
// length L and L bytes of UTF-8 text, no terminator.

#define PHA_CMD_MESSAGE 48878
#define PHA_TEXT_MAX 4092
#define PHA_TIMEOUT_MS 1000

#pragma pack(push, 1)
struct PHA_message {
    uint32_t length;           // text bytes, at most PHA_TEXT_MAX
    char text[PHA_TEXT_MAX];   // zero after the text
};
#pragma pack(pop)
static_assert(sizeof(PHA_message) == 4096, "text message is 4096 bytes");

// Sends the message without waiting for a reply: the length and min(length, 4092)
// text bytes (the length sent is the one cut). 0 when the frame was written.
int PHA_send_msg(int conn, const PHA_message *msg);

#endif
