// FairSyncLock: a lock that a thread holding it may take again, and that serves the
// threads waiting for it in the order they came. A thread that leaves it and enters
// it again at once goes behind those already waiting: a loop that takes the lock
// for each of its steps cannot keep another thread out for longer than one step.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace OrnLib {

class FairSyncLock {
public:
    FairSyncLock() = default;
    ~FairSyncLock() = default;
    FairSyncLock(const FairSyncLock&) = delete;
    FairSyncLock& operator=(const FairSyncLock&) = delete;

    void Enter();
    void Leave();

    // The standard lockable names (std::unique_lock, SyncLockHolder).
    void lock() { Enter(); }
    void unlock() { Leave(); }
    // Taken at once by its holder, or when it is free and nobody waits for it.
    bool try_lock();

    // The threads waiting to enter, the holder not counted.
    std::size_t Waiting() const;

private:
    mutable std::mutex guard;
    std::condition_variable turn_changed;
    // Each thread that has to wait draws the next ticket; the holder's ticket is
    // the one served, and leaving serves the next.
    std::uint64_t next_ticket = 0;
    std::uint64_t serving = 0;
    std::thread::id holder;
    std::uint32_t depth = 0;
};

} // namespace OrnLib
