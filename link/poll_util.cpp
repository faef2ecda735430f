/*
 * Waits on descriptors against a fixed deadline, and wakes such waits through an eventfd.
 */
#include "link/poll_util.h"

#include "link/utils.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

int poll_restarting(struct pollfd *fds, nfds_t n, int timeout_ms)
{
    int64_t deadline = timeout_ms < 0 ? 0 : utils_now_ms() + timeout_ms;
    for (;;) {
        int left = -1;
        if (timeout_ms >= 0) {
            int64_t l = deadline - utils_now_ms();
            // Once the deadline has passed, 0 makes poll check once without blocking; a negative
            // value would wait forever.
            left = l > 0 ? int(l) : 0;
        }
        int r = poll(fds, n, left);
        if (r >= 0 || errno != EINTR) return r;
    }
}

void eventfd_signal(int efd)
{
    if (efd < 0) return;
    uint64_t one = 1;
    ssize_t r = write(efd, &one, sizeof one);
    (void)r;  // a full counter is still signalled
}
