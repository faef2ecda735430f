#ifndef ORVANE_LINK_SOCK_LINE_H
#define ORVANE_LINK_SOCK_LINE_H

#include <atomic>

// A stream socket with a stop event: what the TCP and the RFCOMM transports share.
// The socket is closed only by sock_line_close, so a disconnect from another thread
// may use the descriptor up to then and a closed number is never reused under it.
struct sock_line {
    std::atomic<int> fd{-1};
    int efd = -1;  // signalled by sock_line_disconnect
    int wait_mask = 0;
    int wait_result = 0;
    int recv_timeout_ms = 0; // of the blocking reads (one reader at a time); 0 before the first
};

int sock_line_open(sock_line *l);
void sock_line_close(sock_line *l);
void sock_line_close_socket(sock_line *l);

// Waits for a non-blocking connect of the line's socket to finish (timeout_ms < 0 waits
// without limit). Returns 0 when connected, 1 when stopped, 2 on time-out, 3 when the
// connect failed, with the system's error in *err.
int sock_line_finish_connect(sock_line *l, int timeout_ms, int *err);

// The transport operations over the line.
int sock_line_disconnect(sock_line *l);
int sock_line_read(sock_line *l, void *buffer, int *length);
// A read that blocks until bytes come, for at most about timeout_ms (> 0). The
// socket blocks from the first such read on; every other read and write of the line
// says that it does not wait.
int sock_line_read_wait(sock_line *l, void *buffer, int *length, int timeout_ms);
int sock_line_write(sock_line *l, const void *bytes, int length, int *written, int timeout_ms);
int sock_line_waitset(sock_line *l, int mask);
int sock_line_waitget(sock_line *l, int mask, int *extra);
int sock_line_waitfor(void **ctxs, int count, int timeout_ms, sock_line *(*line_of)(void *));

#endif
