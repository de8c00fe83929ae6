// SyncLock: a lock that a thread holding it may take again; SyncLockHolder
// holds one for the length of a scope.
#pragma once

#include <mutex>

namespace OrnLib {

class SyncLock {
public:
    SyncLock() = default;
    ~SyncLock() = default;
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;

    void Enter() { mutex.lock(); }
    void Leave() { mutex.unlock(); }

    // The standard lockable names, so that std::unique_lock and the condition
    // variables can use it.
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
    bool try_lock() { return mutex.try_lock(); }

private:
    std::recursive_mutex mutex;
};

// Enters the lock on construction and leaves it on every way out of the
// scope, an exception included. Any lock with Enter and Leave (FairSyncLock too).
template <class Lock = SyncLock>
class SyncLockHolder {
public:
    explicit SyncLockHolder(Lock& held) : lock(held) { lock.Enter(); }
    ~SyncLockHolder() { lock.Leave(); }
    SyncLockHolder(const SyncLockHolder&) = delete;
    SyncLockHolder& operator=(const SyncLockHolder&) = delete;

private:
    Lock& lock;
};

} // namespace OrnLib
