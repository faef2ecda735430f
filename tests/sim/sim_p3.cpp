/*
 * Answers the commands common to the instruments from the P3State kept in each Instrument.
 * Handlers that need data check its length and return error 2 before touching the state; accepted
 * writes show in later replies and to the test. Flash pages live in a sparse map that an erase
 * empties, while the counters beside it go on counting. useWrittenSerial is a separate step: it
 * must be called on a Simulator before 8007 returns the serial number written with 8104.
 */
#include "tests/sim/sim_p3.h"

#include <algorithm>
#include <cstring>

namespace orvsim {

namespace {

const uint16_t kPageRead = 64;

Bytes le32(const int32_t *v, size_t n)
{
    Bytes b(n * 4);
    std::memcpy(b.data(), v, b.size());
    return b;
}

// Neither reader checks bounds, so a handler must test the payload size first. Bytes 02 01 give
// 0x0102.
uint16_t u16(const Bytes &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t u32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

Generation p3({}, [](CommandTable &t) {
    t.on(8001, [](Instrument &in, const Request &) {
        Bytes v(8, 0);
        const std::string &s = p3State(in).fw_version;
        // The reply is 8 bytes whatever the version's length: "3.14" goes out as four characters
        // and four zeros.
        std::memcpy(v.data(), s.data(), std::min<size_t>(8, s.size()));
        return Reply::ok(v);
    });
    t.on(8002, [](Instrument &in, const Request &) {
        return Reply::ok(le32(p3State(in).clock.data(), 6));
    });
    t.on(8003, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 24) return Reply::error(2);
        std::memcpy(p3State(in).clock.data(), r.payload.data(), 24);
        return Reply::ok();
    });
    t.on(8008, [](Instrument &in, const Request &) {
        uint32_t w = p3State(in).model_rev;
        return Reply::ok(&w, sizeof w);
    });
    t.on(8105, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 4) return Reply::error(2);
        p3State(in).model_rev = u32(r.payload, 0);
        return Reply::ok();
    });
    t.on(8104, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        P3State &s = p3State(in);
        s.serial.assign(r.payload.begin(), r.payload.end());
        s.serial_set = true;
        return Reply::ok();
    });
    t.on(8100, [](Instrument &in, const Request &) {
        P3State &s = p3State(in);
        // page_writes and refused_pages survive the erase, so writes can be counted across several
        // attempts.
        s.flash.clear();
        ++s.erase_count;
        Reply rep = Reply::ok();
        rep.param = s.flash_page_size;
        return rep;
    });
    t.on(8101, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 2) return Reply::error(2);
        P3State &s = p3State(in);
        // A page never written reads as 64 bytes of 0xFF, and a 10-byte page as its bytes and 54
        // of 0xFF; a longer page shows only its first 64.
        Bytes out(kPageRead, 0xFF);
        auto it = s.flash.find(u16(r.payload, 0));
        if (it != s.flash.end())
            std::memcpy(out.data(), it->second.data(), std::min<size_t>(kPageRead, it->second.size()));
        return Reply::ok(out);
    });
    t.on(8102, [](Instrument &in, const Request &r) {
        if (r.payload.size() < 2) return Reply::error(2);
        P3State &s = p3State(in);
        const uint16_t page = u16(r.payload, 0);
        // Counted before the refusal check, so refused attempts show too; a refused page keeps its
        // earlier bytes.
        ++s.page_writes[page];
        if (s.refused_pages.count(page)) return Reply::refuse();
        s.flash[page] = Bytes(r.payload.begin() + 2, r.payload.end());
        return Reply::ok();
    });
    t.on(8103, [](Instrument &in, const Request &r) {
        if (r.payload.size() != 8) return Reply::error(2);
        P3State &s = p3State(in);
        ++s.flash_fw_count;
        s.flash_fw_scrambled = u32(r.payload, 0);
        s.flash_fw_checksum = u32(r.payload, 4);
        return Reply::ok();
    });
    // An instrument that restarts does not answer.
    t.on(8021, [](Instrument &in, const Request &) {
        ++p3State(in).restart_count;
        return Reply::silence();
    });
});

} // namespace

P3State &p3State(Instrument &in) { return in.state<P3State>(); }

void useWrittenSerial(Simulator &sim)
{
    sim.setHandler(8007, [](Instrument &in, const Request &) {
        const P3State &s = p3State(in);
        Bytes out(8, 0);
        const std::string &serial = s.serial_set ? s.serial : in.serial();
        std::memcpy(out.data(), serial.data(), std::min<size_t>(8, serial.size()));
        return Reply::ok(out);
    });
}

} // namespace orvsim
