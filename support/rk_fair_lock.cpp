// The shared lock that lets a waiting closer in first, and its renewal in a
// child of fork().
#include "support/rk_fair_lock.h"

#include <new>
#include <thread>

#include "support/rk_platform.h"

rk_fair_lock::rk_fair_lock() : process_(rk_process_id()) { new (storage_) State; }

rk_fair_lock::~rk_fair_lock() { std::launder(reinterpret_cast<State *>(storage_))->~State(); }

rk_fair_lock::State &rk_fair_lock::state()
{
    const long me = rk_process_id();
    long seen = process_.load(std::memory_order_acquire);
    while (seen != me) {
        if (seen == -me) {
            // Another thread of this process makes it anew.
            std::this_thread::yield();
            seen = process_.load(std::memory_order_acquire);
        } else if (process_.compare_exchange_weak(seen, -me, std::memory_order_acq_rel)) {
            // A child of fork(): the state is the parent's, perhaps with its
            // mutex held and readers counted by threads this process does
            // not have. It is left as it is (destroying a held mutex is not
            // allowed) and a free one takes its place.
            new (storage_) State;
            process_.store(me, std::memory_order_release);
            seen = me;
        }
    }
    return *std::launder(reinterpret_cast<State *>(storage_));
}

void rk_fair_lock::lock()
{
    State &s = state();
    std::unique_lock<std::mutex> held(s.mutex);
    ++s.waiting;
    s.changed.wait(held, [&s] { return s.readers == 0 && !s.alone; });
    --s.waiting;
    s.alone = true;
}

// Waiters are woken with the mutex held: once it is let go, the lock may be
// destroyed by a thread that took it next (its last user).
void rk_fair_lock::unlock()
{
    State &s = state();
    const std::lock_guard<std::mutex> held(s.mutex);
    s.alone = false;
    s.changed.notify_all();
}

void rk_fair_lock::lock_shared()
{
    State &s = state();
    std::unique_lock<std::mutex> held(s.mutex);
    s.changed.wait(held, [&s] { return !s.alone && s.waiting == 0; });
    ++s.readers;
}

bool rk_fair_lock::try_lock_shared()
{
    State &s = state();
    const std::lock_guard<std::mutex> held(s.mutex);
    if (s.alone || s.waiting != 0)
        return false;
    ++s.readers;
    return true;
}

void rk_fair_lock::unlock_shared()
{
    State &s = state();
    const std::lock_guard<std::mutex> held(s.mutex);
    if (--s.readers == 0 && s.waiting != 0)
        s.changed.notify_all();
}
