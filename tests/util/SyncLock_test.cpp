#include "util/SyncLock.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

using OrnLib::SyncLock;
using OrnLib::SyncLockHolder;

namespace {

bool Free_For_Other_Thread(SyncLock& lock)
{
    bool free = false;
    std::thread other([&] {
        free = lock.try_lock();
        if (free)
            lock.unlock();
    });
    other.join();
    return free;
}

} // namespace

TEST(SyncLockTest, HolderTakesAgainAndLeavesOnException)
{
    SyncLock lock;
    {
        SyncLockHolder outer(lock);
        SyncLockHolder inner(lock); // the holder may enter again
        EXPECT_FALSE(Free_For_Other_Thread(lock));
    }
    EXPECT_TRUE(Free_For_Other_Thread(lock));
    try {
        SyncLockHolder held(lock);
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(Free_For_Other_Thread(lock));
    lock.Enter();
    lock.Enter();
    lock.Leave();
    EXPECT_FALSE(Free_For_Other_Thread(lock));
    lock.Leave();
    EXPECT_TRUE(Free_For_Other_Thread(lock));
}
