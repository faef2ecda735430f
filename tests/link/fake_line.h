#ifndef ORVANE_TESTS_LINK_FAKE_LINE_H
#define ORVANE_TESTS_LINK_FAKE_LINE_H

// The line of a faked USB device: a socket to a loopback TCP port (the simulator) or
// one end of a socket pair whose other end the test keeps.

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fakeline {

// Closes what an earlier open left, then connects to 127.0.0.1:peer_port, or (port 0)
// makes the pair with far_fd as the test's end. False when the line cannot be made.
inline bool open(int peer_port, int &fd, int &far_fd)
{
    for (int *f : {&fd, &far_fd})
        if (*f >= 0) {
            close(*f);
            *f = -1;
        }
    if (peer_port > 0) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(peer_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    fd = sv[0];
    far_fd = sv[1];
    return true;
}

// A transfer of n bytes cut to `most` (0: no limit), as a short transfer.
inline int capped(int n, int most) { return most > 0 ? std::min(n, most) : n; }

} // namespace fakeline

#endif
