// A lock that many readers share and one closer takes alone, fair to the
// closer: once it waits, no new reader gets in, so it gets the lock as soon
// as the reads under way have ended, however many threads keep reading.
// A child process of fork() finds it free: the threads that held it or
// waited on it in the parent are not there.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class rk_fair_lock {
public:
    rk_fair_lock();
    ~rk_fair_lock();
    rk_fair_lock(const rk_fair_lock &) = delete;
    rk_fair_lock &operator=(const rk_fair_lock &) = delete;

    // Taken alone: waits for the readers inside, keeping new ones out
    // while it waits.
    void lock();
    void unlock();

    // Shared with other readers: waits while the lock is taken alone or
    // someone waits to take it so.
    void lock_shared();
    // The same without waiting: false when it would have to wait.
    bool try_lock_shared();
    void unlock_shared();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int readers = 0;  // inside
        int waiting = 0;  // to take it alone
        bool alone = false;
    };

    // The state of this process, made anew in a child of fork() before
    // its first use there.
    State &state();

    alignas(State) unsigned char storage_[sizeof(State)];
    // The process the state belongs to; minus it while a thread of that
    // process makes the state anew.
    std::atomic<long> process_;
};
