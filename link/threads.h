#ifndef ORVANE_LINK_THREADS_H
#define ORVANE_LINK_THREADS_H

#include <condition_variable>
#include <mutex>
#include <thread>

// Thin threading layer of the link library. Each call returns 0 on success and
// non-zero on failure unless said otherwise.

// A mutex that its owner thread may take again.
struct mutex_t {
    std::recursive_mutex m;
};
int mutex_init(mutex_t *m);
int mutex_destroy(mutex_t *m);
int mutex_lock(mutex_t *m);
int mutex_trylock(mutex_t *m);  // non-zero when not obtained
int mutex_unlock(mutex_t *m);

// An auto-reset event with its own mutex: a signal wakes one wait and is used up by it;
// condvar_unlock drops a signal nobody waited for. Waiters test their condition under
// the mutex before waiting.
struct condvar_t {
    std::mutex m;
    std::condition_variable cv;
    bool signalled = false;
    std::unique_lock<std::mutex> held;
};
int condvar_init(condvar_t *cv);
int condvar_destroy(condvar_t *cv);
int condvar_lock(condvar_t *cv);
int condvar_unlock(condvar_t *cv);
int condvar_signal(condvar_t *cv);
// Called with the mutex held; returns 1 when the wait timed out, 0 when signalled.
int condvar_timedwait(condvar_t *cv, int ms);

typedef void *(*thread_start_fn)(void *arg);
struct thread_t {
    std::thread t;
};
int thread_create(thread_t *thread, thread_start_fn start, void *arg);
// Waits for the thread without limit, then clears it; a cleared thread is a no-op.
int thread_join(thread_t *thread);
std::thread::id thread_self();
int thread_is_equal(std::thread::id a, std::thread::id b);
int thread_proc_start();

struct semaphore_t {
    std::mutex m;
    std::condition_variable cv;
    long count = 0;
};
int semaphore_init(semaphore_t *s, long initial);
int semaphore_destroy(semaphore_t *s);
int semaphore_wait(semaphore_t *s);
int semaphore_post(semaphore_t *s);

int number_of_processors();

#endif
