/*
 * Both exported functions raise one shared atomic counter before forwarding to the real call,
 * whose address is looked up once.
 */
#include "tests/spectrum/sync_counter.h"

#include <atomic>

#include <dlfcn.h>

namespace {

std::atomic<int> g_syncs{0};

template <class Fn>
Fn next(const char *name)
{
    // RTLD_NEXT skips this executable's definition, which would otherwise call itself.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

namespace synccounter {

int syncs() { return g_syncs.load(); }

} // namespace synccounter

extern "C" int fsync(int fd)
{
    ++g_syncs;
    static const auto real = next<int (*)(int)>("fsync");
    return real ? real(fd) : 0;
}

extern "C" int fdatasync(int fd)
{
    ++g_syncs;
    static const auto real = next<int (*)(int)>("fdatasync");
    return real ? real(fd) : 0;
}
