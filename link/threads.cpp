/*
 * Puts functions with integer results over the standard mutexes, condition variables and threads,
 * answering a null pointer with -1. Event and semaphore share one pattern: the state changes under
 * the object's mutex, one waiter is notified, and the waiter tests that state in a predicate. The
 * event's lock spans several calls: condvar_lock parks it in held, and condvar_timedwait and
 * condvar_unlock return -1 unless it is there.
 */
#include "link/threads.h"

#include <chrono>
#include <climits>
#include <system_error>

int mutex_init(mutex_t *m) { return m ? 0 : -1; }
int mutex_destroy(mutex_t *m) { return m ? 0 : -1; }

int mutex_lock(mutex_t *m)
{
    if (!m) return -1;
    m->m.lock();
    return 0;
}

int mutex_trylock(mutex_t *m)
{
    if (!m) return -1;
    return m->m.try_lock() ? 0 : 1;
}

int mutex_unlock(mutex_t *m)
{
    if (!m) return -1;
    m->m.unlock();
    return 0;
}

int condvar_init(condvar_t *cv)
{
    if (!cv) return -1;
    cv->signalled = false;
    return 0;
}

int condvar_destroy(condvar_t *cv) { return cv ? 0 : -1; }

int condvar_lock(condvar_t *cv)
{
    if (!cv) return -1;
    cv->held = std::unique_lock<std::mutex>(cv->m);
    return 0;
}

int condvar_unlock(condvar_t *cv)
{
    if (!cv || !cv->held.owns_lock()) return -1;
    // Cleared before the mutex is released, so that a signal set after the release stays for the
    // next wait.
    cv->signalled = false;
    cv->held.unlock();
    return 0;
}

int condvar_signal(condvar_t *cv)
{
    if (!cv) return -1;
    {
        std::lock_guard<std::mutex> g(cv->m);
        cv->signalled = true;
    }
    cv->cv.notify_one();
    return 0;
}

int condvar_timedwait(condvar_t *cv, int ms)
{
    if (!cv || !cv->held.owns_lock()) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    // The predicate ignores spurious wake-ups and ends the wait at once when the signal came
    // first. The mutex is held again on either result.
    bool got = cv->cv.wait_until(cv->held, deadline, [cv] { return cv->signalled; });
    if (!got) return 1;
    cv->signalled = false;
    return 0;
}

int thread_create(thread_t *thread, thread_start_fn start, void *arg)
{
    // Assigning over a std::thread that is still joinable would terminate the program, so a used
    // thread_t must be joined first.
    if (!thread || !start || thread->t.joinable()) return -1;
    try {
        thread->t = std::thread([start, arg] { start(arg); });
    } catch (const std::system_error &) {
        return -1;
    }
    return 0;
}

int thread_join(thread_t *thread)
{
    if (!thread) return -1;
    if (!thread->t.joinable()) return 0;
    if (thread->t.get_id() == std::this_thread::get_id()) return -1;
    thread->t.join();
    return 0;
}

std::thread::id thread_self() { return std::this_thread::get_id(); }
int thread_is_equal(std::thread::id a, std::thread::id b) { return a == b ? 1 : 0; }
int thread_proc_start() { return 0; }

int semaphore_init(semaphore_t *s, long initial)
{
    if (!s || initial < 0) return -1;
    s->count = initial;
    return 0;
}

int semaphore_destroy(semaphore_t *s) { return s ? 0 : -1; }

int semaphore_wait(semaphore_t *s)
{
    if (!s) return -1;
    std::unique_lock<std::mutex> g(s->m);
    s->cv.wait(g, [s] { return s->count > 0; });
    --s->count;
    return 0;
}

int semaphore_post(semaphore_t *s)
{
    if (!s) return -1;
    {
        std::lock_guard<std::mutex> g(s->m);
        // At the ceiling the count stays as it is and nobody is woken.
        if (s->count >= INT_MAX) return -1;
        ++s->count;
    }
    s->cv.notify_one();
    return 0;
}

int number_of_processors()
{
    unsigned n = std::thread::hardware_concurrency();
    // The standard library gives 0 when the number is unknown.
    return n ? int(n) : 1;
}
