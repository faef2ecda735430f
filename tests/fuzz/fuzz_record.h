#ifndef ORVANE_TESTS_FUZZ_FUZZ_RECORD_H
#define ORVANE_TESTS_FUZZ_FUZZ_RECORD_H

// A record of type T made of a fuzzer's input: its first bytes, zeros after them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace fuzzsupport {

template <class T>
std::unique_ptr<T> recordFrom(const uint8_t *data, size_t size)
{
    std::unique_ptr<T> r(new T());
    std::memset(static_cast<void *>(r.get()), 0, sizeof(T));
    if (data && size) std::memcpy(static_cast<void *>(r.get()), data, size < sizeof(T) ? size : sizeof(T));
    return r;
}

} // namespace fuzzsupport

#endif
