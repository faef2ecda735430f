#ifndef ORVANE_TESTS_SIM_SIM_RECORDS_H
#define ORVANE_TESTS_SIM_SIM_RECORDS_H

// Helpers for generations whose commands read and write records the instrument
// keeps: little-endian packing, recognisable record images, and handlers over a
// store of reply images keyed by request code.
//
//     struct P1Records : orvsim::RecordStore { P1Records() { replies[1013] = orvsim::pattern(44, 1); } };
//     orvsim::Generation p1({1}, [](orvsim::CommandTable &t) {
//         orvsim::serve<P1Records>(t, 1013, 0);          // answers with replies[1013]
//         orvsim::store<P1Records>(t, 1022, 1013, 44);   // a 44-byte write replaces it
//         orvsim::ack<P1Records>(t, 1026, 0);            // accepted, nothing kept
//     });
//
// A request whose payload has another length than the command takes is answered with
// status 2, so that a console sending the wrong bytes sees a failure.

#include "tests/sim/sim.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

namespace orvsim {

inline void put16(Bytes &b, size_t at, uint16_t v)
{
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put32(Bytes &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void putf(Bytes &b, size_t at, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put32(b, at, u);
}
inline void put64(Bytes &b, size_t at, uint64_t v)
{
    put32(b, at, uint32_t(v));
    put32(b, at + 4, uint32_t(v >> 32));
}
inline void putd(Bytes &b, size_t at, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    put32(b, at, uint32_t(u));
    put32(b, at + 4, uint32_t(u >> 32));
}
inline uint16_t get16(const Bytes &b, size_t at) { return b.size() < at + 2 ? 0 : uint16_t(b[at] | b[at + 1] << 8); }
inline uint32_t get32(const Bytes &b, size_t at)
{
    if (b.size() < at + 4) return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline float getf(const Bytes &b, size_t at)
{
    uint32_t u = get32(b, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
// The bytes of a value, or of a block, at an offset; the record grows to hold them.
template <class T>
inline void putValue(Bytes &b, size_t at, T v)
{
    if (b.size() < at + sizeof v) b.resize(at + sizeof v, 0);
    std::memcpy(b.data() + at, &v, sizeof v);
}
inline void putBytes(Bytes &b, size_t at, const Bytes &part)
{
    if (b.size() < at + part.size()) b.resize(at + part.size(), 0);
    if (!part.empty()) std::memcpy(b.data() + at, part.data(), part.size());
}
// A text in a zeroed field of `width` bytes, cut to it (no terminator when it fills it).
inline void putText(Bytes &b, size_t at, size_t width, const std::string &text)
{
    if (b.size() < at + width) b.resize(at + width, 0);
    std::fill(b.begin() + long(at), b.begin() + long(at + width), 0);
    std::memcpy(b.data() + at, text.data(), std::min(width, text.size()));
}
inline Bytes le16(uint16_t v)
{
    Bytes b;
    put16(b, 0, v);
    return b;
}
inline Bytes le32(uint32_t v)
{
    Bytes b;
    put32(b, 0, v);
    return b;
}
inline Bytes lef(float v)
{
    Bytes b;
    putf(b, 0, v);
    return b;
}
inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes text(const char *s, size_t n)
{
    Bytes b(n, 0);
    std::memcpy(b.data(), s, std::min(n, std::strlen(s)));
    return b;
}
// n bytes that are unlikely to survive a fault unnoticed: byte i is
// (seed + 7 i + i / 251) mod 256, never a run of zeros.
inline Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + 7 * i + i / 251) | 1;
    return b;
}

// The reply images of one generation, by request code.
struct RecordStore {
    std::map<uint16_t, Bytes> replies;
};

inline bool lengthOk(const Request &r, int len) { return len < 0 || r.payload.size() == size_t(len); }

// Answers `code` with replies[code] (a request payload of request_len bytes; -1 any).
template <class Store>
void serve(CommandTable &t, uint16_t code, int request_len)
{
    t.on(code, [code, request_len](Instrument &in, const Request &r) {
        if (!lengthOk(r, request_len)) return Reply::error(2);
        return Reply::ok(in.state<Store>().replies[code]);
    });
}

// A write of exactly len bytes that replaces replies[into] from byte `at` on.
template <class Store>
void store(CommandTable &t, uint16_t code, uint16_t into, size_t len, size_t at = 0)
{
    t.on(code, [into, len, at](Instrument &in, const Request &r) {
        if (r.payload.size() != len) return Reply::error(2);
        Bytes &img = in.state<Store>().replies[into];
        if (img.size() < at + len) img.resize(at + len);
        std::memcpy(img.data() + at, r.payload.data(), len);
        return Reply::ok();
    });
}

// Accepted with an empty reply (a request payload of request_len bytes; -1 any).
template <class Store>
void ack(CommandTable &t, uint16_t code, int request_len)
{
    t.on(code, [request_len](Instrument &, const Request &r) {
        return lengthOk(r, request_len) ? Reply::ok() : Reply::error(2);
    });
}

} // namespace orvsim

#endif
