/*
 * Plays the controllers of device type 22 through one handler, which picks a command table at
 * request time from the kind held in the instrument's ControllerState. For the addressed kinds a
 * request first meets the absent-node check; then come the commands with special replies, and last
 * the table, which tells a get from a set. Sets with a store code leave their payload in the
 * state's records, where the matching get finds it; a get with nothing stored falls back to a
 * computed pattern.
 */
#include "tests/sim/sim_controllers.h"

#include <algorithm>
#include <cstring>

namespace orvsim {

namespace {

struct Command {
    uint16_t code;
    int size;        // reply bytes of a get; -1 for a set
    uint16_t store;  // a set: the get code whose record it replaces (0: none)
};

// P20: parameter records of every node kind share 8201 / 8202 (the address tells
// them apart), so their size is whatever the test put there.
const Command kP20[] = {
    {8001, 8, 0},    {8100, 4, 0},    {8101, 64, 0},   {8415, 80, 0},   {8301, 54, 0},
    {8302, 152, 0},  {8304, 140, 0},  {8303, 136, 0},  {8201, 0, 0},    {8104, -1, 0},
    {8102, -1, 0},   {8103, -1, 0},   {8021, -1, 0},   {8416, -1, 0},   {8202, -1, 8201},
    {8411, -1, 0},   {8412, -1, 0},   {8413, -1, 0},   {8414, -1, 0},
};

const Command kP21[] = {
    {8001, 8, 0},    {8002, 24, 0},   {8100, 4, 0},    {8101, 64, 0},   {8301, 648, 0},
    {8302, 160, 0},  {8303, 136, 0},  {8304, 196, 0},  {8305, 496, 0},  {8306, 140, 0},
    {8307, 176, 0},  {8308, 192, 0},  {8309, 176, 0},  {8310, 192, 0},  {8202, 42, 0},
    {8203, 80, 0},   {8204, 116, 0},  {8205, 116, 0},  {8206, 144, 0},  {8207, 38, 0},
    {8208, 48, 0},   {8209, 44, 0},   {8022, 8, 0},    {8023, 576, 0},  {8104, -1, 0},
    {8003, -1, 8002}, {8102, -1, 0},  {8103, -1, 0},   {8212, -1, 8202}, {8213, -1, 8203},
    {8214, -1, 8204}, {8215, -1, 8205}, {8216, -1, 8206}, {8217, -1, 8207}, {8218, -1, 8208},
    {8219, -1, 8209}, {8413, -1, 0},  {8024, -1, 0},
};

const Command kP23[] = {
    {8200, 248, 0},  {8201, 300, 0},  {8322, 4, 0},    {8202, -1, 8201}, {8203, -1, 0},
    {8301, -1, 0},   {8302, -1, 0},   {8303, -1, 0},   {8304, -1, 0},   {8305, -1, 0},
    {8306, -1, 0},   {8307, -1, 0},   {8308, -1, 0},   {8309, -1, 0},   {8310, -1, 0},
    {8320, -1, 0},   {8321, -1, 0},
};

template <size_t N>
const Command *find(const Command (&table)[N], uint16_t code)
{
    for (const Command &c : table)
        if (c.code == code) return &c;
    return nullptr;
}

Reply answer(Instrument &in, const Request &r)
{
    ControllerState &s = controllerState(in);
    const bool addressed = s.kind != Controller::P23;
    // A P23 request's param is not used as an address; forcing 0 keeps its records under one key
    // whatever the param holds.
    const uint16_t addr = addressed ? r.param : 0;
    if (addressed && s.absent.count(addr)) return Reply::silence();

    if (s.kind == Controller::P23) {
        if (r.code == 8311) {
            if (r.payload.size() != 28) return Reply::error(2);
            // The response echoes the request twice, so a test sees what arrived.
            Bytes rsp(56, 0);
            std::copy(r.payload.begin(), r.payload.end(), rsp.begin());
            std::copy(r.payload.begin(), r.payload.end(), rsp.begin() + 28);
            return Reply::ok(rsp);
        }
        if (r.code == 8323) {
            if (r.payload.size() != 8) return Reply::error(2);
            uint32_t start, length;
            std::memcpy(&start, r.payload.data(), 4);
            std::memcpy(&length, r.payload.data() + 4, 4);
            Bytes out;
            // The range is clamped to the capture: with 100 bytes held, start 90 and length 20
            // return 10 bytes, while a start of 100 or more gives an empty answer, not an error.
            if (start < s.capture.size())
                out.assign(s.capture.begin() + start,
                           s.capture.begin() + std::min<size_t>(s.capture.size(), size_t(start) + length));
            return Reply::ok(out);
        }
    }
    // P21 counts the restart and stays silent, whereas P20 acknowledges 8021 through its table.
    // Without this branch P21 would refuse the code, as kP21 has no entry for it.
    if (s.kind == Controller::P21 && r.code == 8021) {
        ++s.restarts;
        return Reply::silence();
    }

    const Command *c = s.kind == Controller::P20   ? find(kP20, r.code)
                       : s.kind == Controller::P21 ? find(kP21, r.code)
                                                   : find(kP23, r.code);
    // The fallback looks up type 0, not 22: type 22 would find this same handler again and recurse
    // without end.
    if (!c) {
        // The motor controller answers the shared command set like any instrument.
        if (s.kind == Controller::P23)
            if (const Handler *h = findHandler(0, r.code)) return (*h)(in, r);
        return Reply::refuse();
    }
    if (c->size < 0) {
        // For example, a P21 set 8212 at address 5 is kept under (5, 8202), where the next get
        // 8202 at address 5 finds it.
        if (c->store) s.records[{addr, c->store}] = r.payload;
        if (r.code == 8021) ++s.restarts;
        return Reply::ok();
    }
    // P20's 8201 has size 0, so it answers an empty payload until a record is stored for that
    // address.
    auto it = s.records.find({addr, c->code});
    if (it != s.records.end()) return Reply::ok(it->second);
    return Reply::ok(controllerPattern(addr, c->code, size_t(c->size)));
}

// Codes found in several tables are registered again with the same handler, so order does not
// matter. 8008 and 8105 are in no table; registering them here makes P20 and P21 refuse them
// instead of reaching the handlers for every type.
Generation controllers({22}, [](CommandTable &t) {
    for (const Command &c : kP20) t.on(c.code, answer);
    for (const Command &c : kP21) t.on(c.code, answer);
    for (const Command &c : kP23) t.on(c.code, answer);
    t.on(8311, answer);
    t.on(8323, answer);
    // The shared commands the motor controller answers as every instrument does.
    for (uint16_t code : {8002, 8003, 8008, 8105, 8100, 8101, 8102, 8103, 8104, 8021}) t.on(code, answer);
});

} // namespace

ControllerState &controllerState(Instrument &in) { return in.state<ControllerState>(); }

Bytes controllerPattern(uint16_t address, uint16_t code, size_t size)
{
    Bytes b(size);
    // Address 2 with code 8202 starts at 8204 & 0xFF = 12, then 13, 14 and so on, wrapping after
    // 255.
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(address + code + i);
    return b;
}

} // namespace orvsim
