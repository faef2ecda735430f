#ifndef ORVANE_LINK_SERIAL_H
#define ORVANE_LINK_SERIAL_H

#include "link/transport.h"

#include <cstddef>
#include <termios.h>

// Serial port transport over termios ("COMn" is /dev/ttyS(n-1); device paths such as
// /dev/ttyUSB0 or a pty are taken as they are).

int serial_set_params(void *ctx, int id, const char *path, int baud, int data_bits, int stop_bits,
                      int parity, int flow);
int serial_init(void **ctx);
int serial_free(void **ctx);
int serial_connect(void *ctx);
int serial_disconnect(void *ctx);
int serial_read(void *ctx, void *buffer, int *length);
int serial_write(void *ctx, const void *bytes, int length, int *written, int timeout_ms);
int serial_waitset(void *ctx, int mask);
int serial_waitget(void *ctx, int mask, int *extra);
int serial_waitfor(void **ctxs, int count, int timeout_ms);
int serial_poll_fd(void *ctx);

// The settings a connection string asks for, made from the port's current ones; notes
// gets the log text ("even parity,RTS/CTS flow control"). -1 for a speed or data bits
// the port cannot take.
int serial_make_termios(const termios *old, int baud, int data_bits, int stop_bits, int parity, int flow,
                        termios *out, char *notes, size_t notes_size);

extern const comm_transport_ops serial_transport;

#endif
