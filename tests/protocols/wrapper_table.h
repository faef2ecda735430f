#ifndef ORVANE_TESTS_PROTOCOLS_WRAPPER_TABLE_H
#define ORVANE_TESTS_PROTOCOLS_WRAPPER_TABLE_H

// Calls every wrapper of a generation's command table and checks the frames the
// simulator received against the instrument's table (code, request size, time-out).
//
//     std::vector<std::string> names;
//     hhtest::g_wait = 0;
//     #define CALL(name, id, code, req, rep, to, shape) HH_TEST_CALL(P22, name, shape)
//     P22_COMMANDS(CALL)
//     hhtest::checkSent(inst.sim, before, names, expected);

#include "link/pxx_comm.h"
#include "tests/sim/sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace hhtest {

struct Row {
    int code, request, reply, timeout;
};

inline uint8_t g_request[20000];
inline uint8_t g_reply[20000];
inline int g_status;
inline int g_wait;
inline int g_conn;
inline int g_value = 0x01020304;  // what the V and VR wrappers send

inline int call_N(int (*fn)(int, int)) { return fn(g_conn, g_wait); }
inline int call_Q(int (*fn)(int, const void *, int)) { return fn(g_conn, g_request, g_wait); }
inline int call_R(int (*fn)(int, void *, int)) { return fn(g_conn, g_reply, g_wait); }
inline int call_QR(int (*fn)(int, const void *, void *, int)) { return fn(g_conn, g_request, g_reply, g_wait); }
inline int call_NS(int (*fn)(int, int *, int)) { return fn(g_conn, &g_status, g_wait); }
inline int call_QS(int (*fn)(int, const void *, int *, int)) { return fn(g_conn, g_request, &g_status, g_wait); }
inline int call_RS(int (*fn)(int, void *, int *, int)) { return fn(g_conn, g_reply, &g_status, g_wait); }
inline int call_QRS(int (*fn)(int, const void *, void *, int *, int))
{
    return fn(g_conn, g_request, g_reply, &g_status, g_wait);
}
inline int call_V(int (*fn)(int, int, int)) { return fn(g_conn, g_value, g_wait); }
inline int call_VR(int (*fn)(int, int, void *, int)) { return fn(g_conn, g_value, g_reply, g_wait); }
inline int call_QRF(int (*fn)(int, const void *, void *, int *, int))
{
    return fn(g_conn, g_request, g_reply, &g_status, g_wait);
}
inline int call_B(int (*fn)(int, void *, int))
{
    std::memset(g_reply, 0xC3, 64);
    return fn(g_conn, g_reply, g_wait);
}

// Inside a test with `std::vector<std::string> names` and `std::vector<int> results`.
#define HH_TEST_CALL(P, name, shape) \
    names.push_back(#name);          \
    results.push_back(hhtest::call_##shape(P##_##name));

// Waits until the replies of commands sent without waiting are in: a waited command
// of a code no table has is answered after them.
inline void drainReplies()
{
    EXPECT_EQ(PXX_send_cmd(g_conn, 8008, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 2000, 1), 0);
}

// The frames that arrived after `before` are the table's, in call order.
inline void checkSent(const orvsim::Simulator &sim, int before, const std::vector<std::string> &names,
                      const std::map<std::string, Row> &expected)
{
    ASSERT_EQ(names.size(), expected.size());
    ASSERT_TRUE(sim.waitForRequests(before + int(names.size()), -1, 5000));
    std::vector<orvsim::Request> all = sim.requests(), seen(all.begin() + before, all.end());
    ASSERT_EQ(seen.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        auto it = expected.find(names[i]);
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(seen[i].code, it->second.code);
        EXPECT_EQ(seen[i].param, uint16_t(it->second.timeout));
        EXPECT_EQ(int(seen[i].payload.size()), it->second.request);
    }
    drainReplies();
}

} // namespace hhtest

#endif
