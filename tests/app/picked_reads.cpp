/*
 * Defines open, read and several variants in the executable, so that calls reach these first, and
 * forwards them to the next definition of the same name. watch() fills a table of files known by
 * device and inode. The read wrappers look up their descriptor there, add the bytes they got to
 * one total shared by the watched files, and return 0 once that total has passed the cut. The open
 * wrappers mark a watched pipe before the real call, which may block.
 */
#include "tests/app/picked_reads.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Device and inode identify the file whatever name or descriptor reaches it; the path is kept only
// for reporting.
struct Watched {
    dev_t dev;
    ino_t ino;
    bool pipe;
    char path[512];
};

constexpr int kMostWatched = 16;
Watched g_watched[kMostWatched];
std::atomic<int> g_count{0};
std::atomic<long long> g_bytes{0};
std::atomic<bool> g_cut{false};
std::atomic<int> g_waiting{-1};

// Far more than any reader takes of a file it refuses, far less than a disk
// image or a device read whole.
constexpr long long kCutBytes = 256LL << 20;

template <class Fn>
Fn next(const char *name)
{
    // RTLD_NEXT skips this executable's own definition, which would otherwise call itself without
    // end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

int watchedOf(const struct stat &st)
{
    // Pairs with the release store in watch(), so entries below n are seen fully written.
    const int n = g_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (g_watched[i].dev == st.st_dev && g_watched[i].ino == st.st_ino) return i;
    return -1;
}

int watchedFd(int fd)
{
    // Spares the fstat on reads made while nothing is watched.
    if (g_count.load(std::memory_order_acquire) == 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    return watchedOf(st);
}

// The watched pipe an open of `path` would wait on, or -1.
int waitingPipe(int dirfd, const char *path, int flags)
{
    if (!path || (flags & O_NONBLOCK) || g_count.load(std::memory_order_acquire) == 0) return -1;
    struct stat st;
    if (fstatat(dirfd, path, &st, 0) != 0 || !S_ISFIFO(st.st_mode)) return -1;
    const int i = watchedOf(st);
    return i >= 0 && g_watched[i].pipe ? i : -1;
}

mode_t modeOf(int flags, va_list ap)
{
    // The caller passes a mode only with these flags. O_TMPFILE shares bits with O_DIRECTORY, so
    // the whole mask is compared; a plain directory open has no argument to fetch.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(ap, int)) : 0;
}

// Counts what a read of a watched file gave; past the cut the file reads as ended.
ssize_t counted(int fd, ssize_t got)
{
    if (got <= 0 || watchedFd(fd) < 0) return got;
    // fetch_add returns the total before this read, hence the second addition. A total of exactly
    // 268435456 bytes does not cut, one more does, and the read that crosses the limit still
    // delivers its data.
    if (g_bytes.fetch_add(got) + got > kCutBytes) g_cut = true;
    return got;
}

bool cutOff(int fd) { return g_cut.load() && watchedFd(fd) >= 0; }

struct Waiting {
    explicit Waiting(int pipe)
    {
        if (pipe >= 0) g_waiting = pipe;
    }
    ~Waiting() { g_waiting = -1; }
};

} // namespace

namespace pickedreads {

// The file must already exist: a failed stat, a full table or a file already listed leaves the
// table unchanged. Calls must not overlap, as the slot is chosen without a lock.
void watch(const std::string &path)
{
    struct stat st;
    const int n = g_count.load();
    if (n >= kMostWatched || ::stat(path.c_str(), &st) != 0) return;
    for (int i = 0; i < n; ++i)
        if (g_watched[i].dev == st.st_dev && g_watched[i].ino == st.st_ino) return;
    Watched &w = g_watched[n];
    w.dev = st.st_dev;
    w.ino = st.st_ino;
    w.pipe = S_ISFIFO(st.st_mode);
    std::strncpy(w.path, path.c_str(), sizeof w.path - 1);
    w.path[sizeof w.path - 1] = '\0';
    // Published last, so that no reader sees a half-filled entry.
    g_count.store(n + 1, std::memory_order_release);
}

void restart()
{
    g_bytes = 0;
    g_cut = false;
}

long long bytesRead() { return g_bytes.load(); }

bool cut() { return g_cut.load(); }

std::string openWaitingOn()
{
    const int i = g_waiting.load();
    return i >= 0 ? std::string(g_watched[i].path) : std::string();
}

} // namespace pickedreads

extern "C" int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    // Named so that it lives until the return, past the real open.
    const Waiting waiting(waitingPipe(AT_FDCWD, path, flags));
    return real(path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    const Waiting waiting(waitingPipe(AT_FDCWD, path, flags));
    return real(path, flags, mode);
}

extern "C" int openat(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat");
    const Waiting waiting(waitingPipe(dirfd, path, flags));
    return real(dirfd, path, flags, mode);
}

extern "C" int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat64");
    const Waiting waiting(waitingPipe(dirfd, path, flags));
    return real(dirfd, path, flags, mode);
}

extern "C" ssize_t read(int fd, void *buf, size_t count)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    // Checked before the real call, so a cut file returns end of file without being read.
    if (cutOff(fd)) return 0;
    return counted(fd, real(fd, buf, count));
}

// The checked form that fortified builds call instead of read; the buffer size is passed on.
extern "C" ssize_t __read_chk(int fd, void *buf, size_t count, size_t size)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t, size_t)>("__read_chk");
    if (cutOff(fd)) return 0;
    return counted(fd, real(fd, buf, count, size));
}

extern "C" ssize_t pread64(int fd, void *buf, size_t count, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t, off64_t)>("pread64");
    if (cutOff(fd)) return 0;
    return counted(fd, real(fd, buf, count, offset));
}

extern "C" ssize_t readv(int fd, const struct iovec *iov, int n)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("readv");
    if (cutOff(fd)) return 0;
    return counted(fd, real(fd, iov, n));
}
