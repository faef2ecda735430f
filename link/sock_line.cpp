/*
 * Finishes the connect of, reads, writes and waits on one stream socket that its owner puts into
 * fd, with an event beside it for stopping. Polls watch both descriptors, so a disconnect from
 * another thread ends a wait; the shutdown that goes with it ends a blocking read. sock_line_open
 * comes first and makes only the event, and sock_line_close comes last, when no other thread uses
 * the line any more.
 */
#include "link/sock_line.h"

#include "link/transport.h"
#include "link/poll_util.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

int sock_line_open(sock_line *l)
{
    l->efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return l->efd < 0 ? -1 : 0;
}

void sock_line_close_socket(sock_line *l)
{
    int fd = l->fd.exchange(-1);
    if (fd >= 0) close(fd);
}

void sock_line_close(sock_line *l)
{
    sock_line_close_socket(l);
    if (l->efd >= 0) close(l->efd);
    l->efd = -1;
}

// Polls for room to write, which a non-blocking socket reports when its connect is over, well or
// badly; SO_ERROR then tells which. A refused peer leaves ECONNREFUSED in *err and gives 3.
int sock_line_finish_connect(sock_line *l, int timeout_ms, int *err)
{
    *err = 0;
    pollfd p[2] = {{l->fd.load(), POLLOUT, 0}, {l->efd, POLLIN, 0}};
    int r = poll_restarting(p, 2, timeout_ms);
    if (r > 0 && (p[1].revents & POLLIN)) return 1;
    if (r <= 0) return 2;
    // A refused or unreachable peer is a failed connect, not an open line.
    socklen_t len = sizeof *err;
    if (getsockopt(l->fd.load(), SOL_SOCKET, SO_ERROR, err, &len) != 0) *err = errno;
    return *err != 0 ? 3 : 0;
}

int sock_line_disconnect(sock_line *l)
{
    // The event wakes the polls; the shutdown is for sock_line_read_wait, which blocks in recv and
    // does not watch the event.
    eventfd_signal(l->efd);
    int fd = l->fd.load();
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    return 0;
}

int sock_line_read(sock_line *l, void *buffer, int *length)
{
    if (!buffer || !length || *length <= 0) return -1;
    int fd = l->fd.load();
    if (fd < 0) return -1;
    for (;;) {
        ssize_t n = recv(fd, buffer, size_t(*length), MSG_DONTWAIT);
        if (n > 0) {
            *length = int(n);
            return 0;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            *length = 0;
            return 0;
        }
        return -1;  // closed by the peer, or failed
    }
}

int sock_line_read_wait(sock_line *l, void *buffer, int *length, int timeout_ms)
{
    if (!buffer || !length || *length <= 0 || timeout_ms <= 0) return -1;
    int fd = l->fd.load();
    if (fd < 0) return -1;
    // The socket is set up only when the time-out changes. A stored 0 means it is still
    // non-blocking, and SO_RCVTIMEO has no effect until O_NONBLOCK is cleared.
    if (l->recv_timeout_ms != timeout_ms) {
        if (l->recv_timeout_ms == 0) {
            const int flags = fcntl(fd, F_GETFL);
            if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
        }
        // 1500 ms becomes 1 s and 500000 us. A zero timeval would mean no limit, which is why the
        // time-out must be above 0.
        timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
        if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return -1;
        l->recv_timeout_ms = timeout_ms;
    }
    for (;;) {
        ssize_t n = recv(fd, buffer, size_t(*length), 0);
        if (n > 0) {
            *length = int(n);
            return 0;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            *length = 0;
            return 0;
        }
        return -1; // closed by the peer, shut down by a disconnect, or failed
    }
}

// May send only part; the caller goes by *written. MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of a SIGPIPE, which would by default end the process.
int sock_line_write(sock_line *l, const void *bytes, int length, int *written, int timeout_ms)
{
    if (written) *written = 0;
    int fd = l->fd.load();
    if (fd < 0) return -1;
    if (length == 0) return 0;
    if (!bytes || length < 0) return -1;
    // A line with room takes the bytes at once; only a full one is waited for.
    bool waited = false;
    for (;;) {
        ssize_t n = send(fd, bytes, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            if (written) *written = int(n);
            return 0;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // One wait per call: if there is still no room after it, the result is 0 with *written
            // 0.
            if (waited) return 0;
            pollfd p[2] = {{fd, POLLOUT, 0}, {l->efd, POLLIN, 0}};
            int r = poll_restarting(p, 2, timeout_ms > 0 ? timeout_ms : -1);
            // Unlike in serial_write, a time-out here is a failure, as is a stop.
            if (r <= 0 || (p[1].revents & POLLIN) || !(p[0].revents & POLLOUT)) return -1;
            waited = true;
            continue;
        }
        return -1;
    }
}

int sock_line_waitset(sock_line *l, int mask)
{
    l->wait_mask = mask;
    return 0;
}

int sock_line_waitget(sock_line *l, int mask, int *extra)
{
    if (extra) *extra = 0;
    return l->wait_result & mask;
}

// line_of finds the line inside a transport's own context. The first loop checks every context
// before the poll, so the second can use them unchecked; 64 lines fill the 128 slots.
int sock_line_waitfor(void **ctxs, int count, int timeout_ms, sock_line *(*line_of)(void *))
{
    if (!ctxs || count <= 0 || count > 64) return -1;
    pollfd p[128];
    for (int i = 0; i < count; ++i) {
        sock_line *l = ctxs[i] ? line_of(ctxs[i]) : nullptr;
        if (!l || l->fd.load() < 0) return -1;
        short ev = 0;
        if (l->wait_mask & COMM_WAIT_READ) ev |= POLLIN;
        if (l->wait_mask & COMM_WAIT_WRITE) ev |= POLLOUT;
        p[2 * i] = {l->fd.load(), ev, 0};
        p[2 * i + 1] = {l->efd, POLLIN, 0};
    }
    int r = poll_restarting(p, nfds_t(2 * count), timeout_ms > 0 ? timeout_ms : -1);
    if (r < 0) return -1;
    for (int i = 0; i < count; ++i) {
        sock_line *l = line_of(ctxs[i]);
        short re = p[2 * i].revents;
        int word = 0;
        if (p[2 * i + 1].revents & POLLIN) {
            word = COMM_WAIT_STOP;
        } else if (re & (POLLIN | POLLOUT)) {
            // Queued bytes are read first; the read then meets a close or an error.
            if (re & POLLIN) word |= COMM_WAIT_READ;
            if (re & POLLOUT) word |= COMM_WAIT_WRITE;
        } else if (re & (POLLERR | POLLHUP | POLLNVAL)) {
            word = COMM_WAIT_STOP;
        } else {
            // After a time-out every line without a stop gets this word; after a wake the quiet
            // lines get it too.
            word = COMM_WAIT_TIMEOUT;
        }
        l->wait_result = word;
    }
    return 0;
}
