#ifndef ORVANE_LINK_NET_BROADCAST_H
#define ORVANE_LINK_NET_BROADCAST_H

#include "link/pxx_comm.h"

#include <cstdint>

// Network discovery: a request frame sent as a UDP broadcast on every local network,
// a receive thread that hands each datagram to a callback, and the table of the
// discovery answers that came back.

#define NET_BROADCAST_PORT 4455
#define NET_BROADCAST_DATAGRAM_MAX 65535
#define NET_BROADCAST_REQUEST_PARAM 3000
#define NET_BROADCAST_TARGETS_MAX 64
#define PXX_BROADCAST_LIST_MAX 20

#pragma pack(push, 1)
// One discovery answer as the instrument sends it (the payload of an 8600 frame), and
// as the table keeps it. Fields are NUL-padded, not necessarily terminated when full.
struct PXX_broadcast_entry {
    char id[10];       // identifier text of the instrument
    char address[16];  // its IPv4 address, dotted text
    char text[40];     // descriptive text
};
struct PXX_broadcast_table {
    int32_t count;
    PXX_broadcast_entry entries[PXX_BROADCAST_LIST_MAX];
};
#pragma pack(pop)
static_assert(sizeof(PXX_broadcast_entry) == 66, "discovery answer is 66 bytes");
static_assert(sizeof(PXX_broadcast_table) == 1324, "discovery table is 1324 bytes");

// Called on the receive thread with each datagram.
typedef void (*net_broadcast_fn)(const void *datagram, int length, void *value);

// Sends the bytes to the broadcast address of every local IPv4 network (or to the
// injected targets) at the port; the address argument is not used. 0 when at least
// one send went out, -1 otherwise.
int net_broadcast_send(const void *bytes, int length, const char *address, int port);
// Starts the receive thread, or, while it runs, replaces its callback. 0 or -1.
int net_broadcast_register(net_broadcast_fn callback, void *value);
// Stops the receive thread and waits for it; 0 (also when it was not running).
int net_broadcast_deregister();

// Where requests go and where answers are received; tests point both at loopback.
// Targets: dotted IPv4 addresses sent to in place of the local broadcast addresses
// (null or count 0 restores those). Listen: the address and port the receive thread
// binds at its next start (null and NET_BROADCAST_PORT by default; port 0 takes an
// ephemeral port).
int net_broadcast_set_targets(const char *const *addresses, int count);
int net_broadcast_set_listen(const char *address, int port);
// The port the receive thread has bound, 0 while it has none.
int net_broadcast_listen_port();
// Why a running receive thread has no bound socket: the errno of its set-up
// (EADDRINUSE: another program, a second console on the machine, holds the port);
// 0 while it has one or does not run.
int net_broadcast_listen_error();

// One local interface address as getifaddrs gives it, host byte order.
struct net_broadcast_ifaddr {
    unsigned flags;     // IFF_ bits
    uint32_t address;
    uint32_t netmask;
    uint32_t broadcast; // 0 when the interface gives none
};
// The distinct broadcast addresses of the interfaces (up, broadcast-capable, not
// loopback), in order; returns their count (at most max).
int net_broadcast_addresses(const net_broadcast_ifaddr *ifs, int count, uint32_t *out, int max);

int comm_net_broadcast_send(const void *frame, int length, const char *address, int port);
int comm_net_broadcast_register(net_broadcast_fn callback, void *value);
int comm_net_broadcast_deregister();

// The library level, as the seeker and the connection dialog call it.
int PXX_send_broadcast_net_message(const char *address, int port);
int PXX_net_broadcast_register(net_broadcast_fn callback, void *value);
int PXX_net_broadcast_deregister();
int PXX_net_broadcast_reset_list();
int PXX_broadcast_list(PXX_broadcast_table *output);
// Puts one complete discovery answer frame into the table: the frame layer's default
// handler for code 8600. A payload shorter than an answer is dropped; an answer equal
// (all 66 bytes) to one in the table is dropped; with 20 entries the rest are dropped.
void PXX_broadcast_collect(const PXX_frame *frame);

#endif
