#ifndef ORVANE_TESTS_DEVICE_READ_MARKS_H
#define ORVANE_TESTS_DEVICE_READ_MARKS_H

// Which commands a command set lets the link ask again. Each row's command meets a
// line that has just turned slow (0, then 150 ms each way) while its request goes
// unanswered: a read must be asked once more and answered, anything else must reach
// the instrument once and fail. The simulator's log of what it received tells.
//
// The unanswered request is the row's code (after `skip` answered ones of it within
// the call). Its wait runs out by itself: a wait ended by its token is the caller's
// giving up, which nothing asks again, so commands that wait many seconds (erases,
// firmware steps) are not rows.

#include "link/pxx_comm.h"
#include "tests/sim/sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace readmarks {

struct Row {
    std::string name;
    uint16_t code;
    bool read;
    std::function<int(int conn)> call; // the command set's call: 0 for success
    int skip = 0;
    bool refused_ok = false; // the simulator refuses the request as the row sends it
};

const int kSlowEachWayMs = 150;

// A zeroed buffer for a call's record, one for what it sends and one for what it reads.
template <class T>
T *record(int which = 0)
{
    alignas(16) static uint8_t space[2][1 << 17];
    static_assert(sizeof(T) <= sizeof space[0], "room for the record");
    std::memset(space[which], 0, sizeof space[which]);
    return reinterpret_cast<T *>(space[which]);
}
template <class T>
const T *sent()
{
    return record<T>(1);
}

inline int countOf(const std::vector<orvsim::Request> &rs, uint16_t code, const orvsim::Bytes &payload)
{
    int n = 0;
    for (const orvsim::Request &r : rs) n += r.code == code && r.payload == payload;
    return n;
}

inline void runRow(orvsim::Simulator &sim, int conn, const Row &row)
{
    SCOPED_TRACE(row.name);
    sim.clearFaults();
    sim.setLineDelay(0);
    // Quick and in step before the line turns.
    ASSERT_EQ(PXX_ask_line(conn), 0);
    sim.addFault({orvsim::FaultKind::Silence, 1, row.code, 0, row.skip});
    sim.setLineDelay(kSlowEachWayMs);
    const size_t from = sim.requests().size();
    const int before = sim.requestCount(row.code);
    const int r = row.call(conn);
    // A call whose wait is shorter than the line's way there ends before its request arrives.
    sim.waitForRequests(before + row.skip + 1, row.code, 5000);
    sim.clearFaults();
    std::vector<orvsim::Request> all = sim.requests();
    std::vector<orvsim::Request> got(all.begin() + long(std::min(from, all.size())), all.end());
    // The unanswered request, as the instrument received it.
    const orvsim::Request *silent = nullptr;
    for (int k = 0, i = 0; i < int(got.size()); ++i)
        if (got[size_t(i)].code == row.code && k++ == row.skip) {
            silent = &got[size_t(i)];
            break;
        }
    ASSERT_NE(silent, nullptr) << "the request never came";
    const int times = countOf(got, row.code, silent->payload);
    if (row.read) {
        EXPECT_EQ(times, 2) << "a read is asked again on a line that turned slow";
        EXPECT_TRUE(r == 0 || (row.refused_ok && r == PXX_RESULT_REFUSED)) << "result " << r;
    } else {
        EXPECT_EQ(times, 1) << "never sent twice";
        EXPECT_NE(r, 0) << "its answer never came";
    }
}

inline void runRows(orvsim::Simulator &sim, int conn, const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        runRow(sim, conn, row);
        if (::testing::Test::HasFatalFailure()) return;
    }
    sim.setLineDelay(0);
}

} // namespace readmarks

#endif
