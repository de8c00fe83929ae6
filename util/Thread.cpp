#include "util/Thread.h"

#include <mutex>
#include <system_error>

namespace OrnLib {

Thread::~Thread()
{
    std::thread running;
    {
        SyncLockHolder hold(lock);
        running = std::move(handle);
    }
    if (!running.joinable())
        return;
    if (running.get_id() == std::this_thread::get_id())
        running.detach(); // the body destroys its own object
    else
        running.join();
}

int Thread::Launch()
{
    SyncLockHolder hold(lock);
    if (state != Not_Started || handle.joinable())
        return Launch_Already_Started;
    try {
        handle = std::thread(&Thread::Thread_Procedure, this);
    } catch (const std::system_error&) {
        return Launch_Failed;
    }
    // Still under the lock: the new thread waits for it before its body runs,
    // so neither the body nor its end can overtake this bookkeeping.
    state = Running;
    return Launch_Done;
}

unsigned Thread::Thread_Procedure(Thread* self)
{
    {
        // The start gate: Launch holds the lock until the state says Running.
        SyncLockHolder gate(self->lock);
    }
    try {
        self->Thread_Body();
    } catch (...) {
        // Nothing may leave the thread; the end is recorded all the same so
        // that no owner waits forever.
    }
    SyncLockHolder hold(self->lock);
    if (self->state == Running || self->state == Stop_Asked) {
        if (self->handle.joinable())
            self->handle.detach();
        self->state = Ended;
    }
    // Under the lock: once the owner sees Ended it may destroy the object,
    // and this thread touches nothing of it after leaving the lock.
    self->state_changed.notify_all();
    return 1;
}

int32_t Thread::State()
{
    SyncLockHolder hold(lock);
    return state;
}

void Thread::Ask_Stop()
{
    SyncLockHolder hold(lock);
    if (state == Running)
        state = Stop_Asked;
}

void Thread::Wait_For_End()
{
    std::unique_lock<SyncLock> hold(lock);
    if (handle.joinable() && handle.get_id() == std::this_thread::get_id())
        return; // the body cannot wait for its own end
    state_changed.wait(hold, [this] { return state != Running && state != Stop_Asked; });
}

bool Thread::Has_Handle()
{
    SyncLockHolder hold(lock);
    return handle.joinable();
}

} // namespace OrnLib
