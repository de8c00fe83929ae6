// Thread: the base of a worker. A derived class overrides Thread_Body; Launch
// runs it on a new thread. The owner asks a running body to stop and waits for
// its end through the state word; the body reads the state when it chooses to.
#pragma once

#include "util/SyncLock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <thread>

namespace OrnLib {

class Thread {
public:
    // State word. 2 is never used.
    static constexpr int32_t Not_Started = 0;
    static constexpr int32_t Running = 1;
    static constexpr int32_t Stop_Asked = 3;
    static constexpr int32_t Ended = 4;

    // Answers of Launch.
    static constexpr int Launch_Done = 0;
    static constexpr int Launch_Already_Started = 2;
    static constexpr int Launch_Failed = 3;

    Thread() = default;
    // A body still running is waited for: its object must outlive it.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts Thread_Body on a new thread, once in the life of the object.
    int Launch();

    // The state, read under the thread's lock.
    int32_t State();
    // Running becomes Stop_Asked; any other state stays.
    void Ask_Stop();
    // True once the stop was asked and the body has not ended. Read without the
    // lock: a body tests it between its steps and never waits for the owner.
    bool Stop_Requested() const { return state.load(std::memory_order_acquire) == Stop_Asked; }
    // Returns once the body has ended, or at once when it was never launched
    // or has ended already. Not to be called with the thread's lock held.
    void Wait_For_End();
    // True from Launch until the body has returned.
    bool Has_Handle();

protected:
    // The work; the base body does nothing.
    virtual void Thread_Body() {}

private:
    static unsigned Thread_Procedure(Thread* self);

    std::thread handle;
    // Written under the lock only; atomic for Stop_Requested.
    std::atomic<int32_t> state{Not_Started};
    SyncLock lock;
    std::condition_variable_any state_changed;
};

} // namespace OrnLib
