#ifndef ORVANE_TESTS_SUPPORT_PROGRESS_WAIT_H
#define ORVANE_TESTS_SUPPORT_PROGRESS_WAIT_H

// A wait that fails on a stall, not on a total: however long the product takes
// for a burst of records on a loaded machine, the test goes on as long as it
// moves on, and fails once nothing moved for a while.
//
//     // every record handled, or none for kStallMs
//     EXPECT_TRUE(testsupport::waitWhileMoving([&] { return seen; }, records.size()));

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

namespace testsupport {

// How long nothing may move before a wait gives up: a stall no machine gives,
// however busy.
constexpr int kStallMs = 60000;

// Runs events until `done()`; false once `progress()` (what the product did so far:
// records taken, requests answered) stood still for `stallMs`.
inline bool waitWhileMoving(const std::function<bool()> &done, const std::function<long long()> &progress,
                            int stallMs = kStallMs)
{
    long long last = progress();
    QDeadlineTimer stall(stallMs);
    while (!QTest::qWaitFor(done, 50)) {
        const long long now = progress();
        if (now != last) {
            last = now;
            stall.setRemainingTime(stallMs);
        } else if (stall.hasExpired()) {
            return false;
        }
    }
    return true;
}

// The same for a count that has to reach `target`.
inline bool waitWhileMoving(const std::function<long long()> &count, long long target, int stallMs = kStallMs)
{
    return waitWhileMoving([&] { return count() >= target; }, count, stallMs);
}

} // namespace testsupport

#endif
