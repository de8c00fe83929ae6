#include "util/FairSyncLock.h"
#include "util/SyncLock.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using OrnLib::FairSyncLock;
using OrnLib::SyncLockHolder;

namespace {

void Until_Waiting(const FairSyncLock& lock, std::size_t count)
{
    while (lock.Waiting() != count)
        std::this_thread::yield();
}

} // namespace

// A thread that leaves and enters again at once goes behind the threads already
// waiting, and those are served in the order they came.
TEST(FairSyncLockTest, WaitersAreServedInTurn)
{
    FairSyncLock lock;
    std::vector<std::string> order; // written under the lock only
    auto take = [&](const char* who) {
        SyncLockHolder hold(lock);
        order.push_back(who);
    };

    lock.Enter();
    std::thread first([&] { take("first"); });
    Until_Waiting(lock, 1);
    std::thread second([&] { take("second"); });
    Until_Waiting(lock, 2);
    lock.Leave();
    lock.Enter(); // behind both
    order.push_back("again");
    EXPECT_EQ(lock.Waiting(), 0u);
    lock.Leave();
    first.join();
    second.join();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "again"}));

    // Nobody waits for it: free for a try at once.
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}
