#ifndef ORVANE_DEVICE_P18_COMM_H
#define ORVANE_DEVICE_P18_COMM_H

#include "link/pdb_comm.h"  // P18_test_probe
#include "link/pxx_comm.h"

#include <cstdint>

// Command set of the air-frame module: one command that transmits an air frame. The
// module reports its status (event 9001) and the frames it receives (event 9002).

#define P18_CMD_TRANSMIT_AIRFRAME 8018
#define P18_EVENT_STATUS 9001
#define P18_EVENT_FRAME 9002

#pragma pack(push, 1)
// Their layouts are the module's; the console moves them whole.
struct P18_status {
    uint8_t data[6];
};
struct P18_frame {
    uint8_t data[2224];
};
#pragma pack(pop)
static_assert(sizeof(P18_status) == 6, "P18 status is 6 bytes");
static_assert(sizeof(P18_frame) == 2224, "P18 air frame is 2224 bytes");

// Sends the payload with bus address 0 and a 1000 ms time-out; the frame layer's result
// (-2 for a missing payload, with nothing sent).
int P18_transmit_airframe(int conn, const void *payload, int length, int wait);

#endif
