#ifndef ORVANE_LINK_NET_H
#define ORVANE_LINK_NET_H

#include "link/transport.h"

// TCP transport: one non-blocking IPv4 stream socket per connection.

int net_init_stack();
void net_shut_stack();

int net_set_params(void *ctx, int id, const char *address, int port, int timeout_ms);
int net_init(void **ctx);
int net_free(void **ctx);
int net_connect(void *ctx);
int net_disconnect(void *ctx);
int net_read(void *ctx, void *buffer, int *length);
int net_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms);
int net_waitset(void *ctx, int mask);
int net_waitget(void *ctx, int mask, int *extra);
int net_waitfor(void **ctxs, int count, int timeout_ms);
int net_poll_fd(void *ctx);
int net_read_wait(void *ctx, void *buffer, int *length, int timeout_ms);

extern const comm_transport_ops net_transport;

#endif
