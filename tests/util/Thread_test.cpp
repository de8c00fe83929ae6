/*
 * Runs small Thread subclasses through launch, stop request and end, checking the state both from
 * the test's thread and from inside the body. Launch starts the overridden Thread_Body on another
 * thread, so the two sides share results only through atomics or a flag under a mutex.
 * Wait_For_End has to come before the final checks, since the body may still be at work until
 * then. For a body that loops until it is told to stop, Ask_Stop must precede that wait, or the
 * wait would not return.
 */
#include "util/Thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

using OrnLib::Thread;

namespace {

// The body may be over before Launch has even returned, which puts the recording of start and end
// close together.
class Quick_Body : public Thread {
public:
    std::atomic<int> runs{0};
    std::atomic<int32_t> state_seen{-1};

protected:
    void Thread_Body() override
    {
        // The start is recorded before the body runs.
        state_seen = State();
        ++runs;
    }
};

// Reads until asked to stop, as a reader loop does between blocks.
class Stoppable_Body : public Thread {
public:
    // Returns once the body has set its flag, so the caller can count on a running body. The
    // predicate covers a notification sent before the wait began as well as a spurious wakeup.
    void Wait_Started()
    {
        std::unique_lock<std::mutex> hold(mutex);
        started_changed.wait(hold, [this] { return started; });
    }
    std::atomic<bool> saw_stop{false};

protected:
    void Thread_Body() override
    {
        {
            // The flag changes under the mutex so that the waiter cannot miss it between testing
            // it and going to sleep. The inner block releases the mutex before the notification,
            // so the woken thread need not wait for it.
            std::lock_guard<std::mutex> hold(mutex);
            started = true;
        }
        started_changed.notify_all();
        while (!Stop_Requested()) // read without the thread's lock
            std::this_thread::yield();
        // Reached only after the loop has seen the request, so a true value proves that the stop
        // arrived.
        saw_stop = true;
    }

private:
    std::mutex mutex;
    std::condition_variable started_changed;
    bool started = false;
};

// An exception leaving the function of a plain std::thread would end the process. Here the thread
// is expected to end in the ordinary way.
class Throwing_Body : public Thread {
protected:
    void Thread_Body() override { throw std::runtime_error("body failed"); }
};

} // namespace

TEST(ThreadTest, LaunchOnceAndQuickBodyEnds)
{
    for (int round = 0; round < 50; ++round) { // a body ending at once, many times
        Quick_Body body;
        EXPECT_EQ(body.State(), Thread::Not_Started);
        EXPECT_FALSE(body.Has_Handle());
        ASSERT_EQ(body.Launch(), Thread::Launch_Done);
        EXPECT_EQ(body.Launch(), Thread::Launch_Already_Started);
        body.Wait_For_End();
        EXPECT_EQ(body.State(), Thread::Ended);
        EXPECT_FALSE(body.Has_Handle());
        EXPECT_EQ(body.state_seen.load(), Thread::Running);
        EXPECT_EQ(body.runs.load(), 1);
        // An object serves for one run: a launch is refused after the end just as during the run,
        // and runs stays at 1.
        EXPECT_EQ(body.Launch(), Thread::Launch_Already_Started);
        body.Wait_For_End(); // ended already: returns at once
    }
}

TEST(ThreadTest, NeverLaunchedDoesNotHoldTheWaiter)
{
    Quick_Body body;
    // A stop request before any launch leaves the state alone, and the wait below returns because
    // there is no run to wait for.
    body.Ask_Stop();
    EXPECT_EQ(body.State(), Thread::Not_Started);
    body.Wait_For_End();
    EXPECT_EQ(body.State(), Thread::Not_Started);
    EXPECT_EQ(body.runs.load(), 0);
}

TEST(ThreadTest, StopRequestReachesTheBody)
{
    Stoppable_Body body;
    ASSERT_EQ(body.Launch(), Thread::Launch_Done);
    body.Wait_Started();
    EXPECT_EQ(body.State(), Thread::Running);
    EXPECT_TRUE(body.Has_Handle());
    body.Ask_Stop();
    body.Wait_For_End();
    EXPECT_TRUE(body.saw_stop.load());
    EXPECT_EQ(body.State(), Thread::Ended);
    // The request does not outlast the run: it reads false here although the body saw it as true.
    EXPECT_FALSE(body.Stop_Requested());
    EXPECT_FALSE(body.Has_Handle());
    body.Ask_Stop(); // state 4 stays
    EXPECT_EQ(body.State(), Thread::Ended);
}

TEST(ThreadTest, BaseBodyAndThrowingBodyEnd)
{
    // The base class has a body of its own that returns without a stop request.
    Thread plain;
    ASSERT_EQ(plain.Launch(), Thread::Launch_Done);
    plain.Wait_For_End();
    EXPECT_EQ(plain.State(), Thread::Ended);

    Throwing_Body throwing;
    ASSERT_EQ(throwing.Launch(), Thread::Launch_Done);
    throwing.Wait_For_End();
    EXPECT_EQ(throwing.State(), Thread::Ended);
}

TEST(ThreadTest, DestroyedRightAfterLaunch)
{
    // The body may still be starting or ending when the object goes: that
    // must neither end the process nor touch freed memory.
    for (int round = 0; round < 50; ++round) {
        auto* plain = new Thread;
        ASSERT_EQ(plain->Launch(), Thread::Launch_Done);
        // No Wait_For_End comes first, so the destructor can meet the new thread at any stage, and
        // the repeated rounds vary the timing.
        delete plain;
    }
}
