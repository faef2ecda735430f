#ifndef ORVANE_LINK_POLL_UTIL_H
#define ORVANE_LINK_POLL_UTIL_H

#include <poll.h>

// poll() that restarts after signals with the time left; timeout_ms < 0 waits without
// limit. Returns poll's result.
int poll_restarting(struct pollfd *fds, nfds_t n, int timeout_ms);

// Wakes everything that polls the eventfd; it stays signalled.
void eventfd_signal(int efd);

#endif
