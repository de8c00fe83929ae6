#include "util/SyncLock.h"

#include "util/FairSyncLock.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

using OrnLib::SyncLockHolder;

namespace {

template <class Lock> bool Free_For_Other_Thread(Lock& lock)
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

// The holder works with either lock, and both may be entered again by their holder.
template <class Lock> class SyncLockTest : public ::testing::Test {};
using Lock_Kinds = ::testing::Types<OrnLib::SyncLock, OrnLib::FairSyncLock>;
TYPED_TEST_SUITE(SyncLockTest, Lock_Kinds);

} // namespace

TYPED_TEST(SyncLockTest, HolderTakesAgainAndLeavesOnException)
{
    TypeParam lock;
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
    EXPECT_TRUE(lock.try_lock()); // the holder, once more
    lock.Leave();
    lock.Leave();
    EXPECT_FALSE(Free_For_Other_Thread(lock));
    lock.Leave();
    EXPECT_TRUE(Free_For_Other_Thread(lock));
}
