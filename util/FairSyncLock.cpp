/*
 * A thread draws a ticket in Enter and sleeps until that ticket is served, and the outermost Leave
 * serves the next; the mutex guards just this bookkeeping and is free while the lock is held.
 */
#include "util/FairSyncLock.h"

namespace OrnLib {

void FairSyncLock::Enter()
{
    std::unique_lock<std::mutex> hold(guard);
    const std::thread::id me = std::this_thread::get_id();
    if (depth != 0 && holder == me) {
        ++depth;
        return;
    }
    const std::uint64_t ticket = next_ticket++;
    turn_changed.wait(hold, [&] { return serving == ticket; });
    holder = me;
    depth = 1;
}

void FairSyncLock::Leave()
{
    std::lock_guard<std::mutex> hold(guard);
    if (depth == 0 || holder != std::this_thread::get_id())
        return; // not held by this thread: nothing to leave
    if (--depth != 0)
        return;
    holder = std::thread::id();
    ++serving;
    // Under the guard: once the next holder runs, it may destroy the lock.
    if (serving != next_ticket)
        turn_changed.notify_all();
}

bool FairSyncLock::try_lock()
{
    std::lock_guard<std::mutex> hold(guard);
    const std::thread::id me = std::this_thread::get_id();
    if (depth != 0 && holder == me) {
        ++depth;
        return true;
    }
    // With depth 0, a ticket still outstanding belongs to a waiter whose turn has come but which
    // has not run yet; taking the lock here would overtake it.
    if (depth != 0 || serving != next_ticket)
        return false;
    ++next_ticket;
    holder = me;
    depth = 1;
    return true;
}

std::size_t FairSyncLock::Waiting() const
{
    std::lock_guard<std::mutex> hold(guard);
    // With next_ticket 5, serving 2 and the lock held, tickets 3 and 4 wait: 5 - 2 - 1 = 2.
    return static_cast<std::size_t>(next_ticket - serving - (depth != 0 ? 1 : 0));
}

} // namespace OrnLib
