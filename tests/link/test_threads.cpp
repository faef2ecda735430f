// The threading layer's event semantics, which the older command sets were written for.

#include "link/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

TEST(Threads, ConditionIsAnAutoResetEvent)
{
    condvar_t cv;
    ASSERT_EQ(condvar_init(&cv), 0);
    condvar_lock(&cv);
    EXPECT_EQ(condvar_timedwait(&cv, 20), 1) << "nothing signalled: a time-out";
    condvar_unlock(&cv);

    // A signal nobody waited for is dropped when the mutex is released.
    condvar_signal(&cv);
    condvar_lock(&cv);
    condvar_unlock(&cv);
    condvar_lock(&cv);
    EXPECT_EQ(condvar_timedwait(&cv, 20), 1);
    condvar_unlock(&cv);

    // One signal wakes one wait and is used up by it.
    std::atomic<int> woken{0};
    thread_t t;
    ASSERT_EQ(thread_create(&t,
                            [](void *arg) -> void * {
                                auto *c = static_cast<condvar_t *>(arg);
                                condvar_signal(c);
                                return nullptr;
                            },
                            &cv),
              0);
    condvar_lock(&cv);
    if (condvar_timedwait(&cv, 5000) == 0) ++woken;
    EXPECT_EQ(condvar_timedwait(&cv, 20), 1);
    condvar_unlock(&cv);
    EXPECT_EQ(thread_join(&t), 0);
    EXPECT_EQ(thread_join(&t), 0) << "a joined thread is cleared";
    EXPECT_EQ(woken.load(), 1);
    condvar_destroy(&cv);
}

TEST(Threads, MutexIsRecursiveAndSemaphoreCounts)
{
    mutex_t m;
    mutex_init(&m);
    EXPECT_EQ(mutex_lock(&m), 0);
    EXPECT_EQ(mutex_trylock(&m), 0) << "its owner may take it again";
    mutex_unlock(&m);
    mutex_unlock(&m);

    semaphore_t s;
    ASSERT_EQ(semaphore_init(&s, 1), 0);
    EXPECT_EQ(semaphore_wait(&s), 0);
    EXPECT_EQ(semaphore_post(&s), 0);
    EXPECT_EQ(semaphore_wait(&s), 0);
    EXPECT_GE(number_of_processors(), 1);
}

} // namespace
