// Arbitrary datagrams as the discovery receive thread hands them over: the answer
// table never grows past its 20 entries and holds no two equal answers.
#include "link/net_broadcast.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PXX_net_broadcast_reset_list();
    // The first byte splits the input into two datagrams, so answers meet earlier ones.
    size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    PXX_broadcast_event_proc(data, int(cut));
    PXX_broadcast_event_proc(data + cut, int(size - cut));
    PXX_broadcast_table t;
    PXX_broadcast_list(&t);
    if (t.count < 0 || t.count > PXX_BROADCAST_LIST_MAX) __builtin_trap();
    for (int i = 0; i < t.count; ++i)
        for (int k = i + 1; k < t.count; ++k)
            if (std::memcmp(&t.entries[i], &t.entries[k], sizeof t.entries[i]) == 0) __builtin_trap();
    return 0;
}
