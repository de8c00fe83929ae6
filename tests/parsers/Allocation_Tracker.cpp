// The replacement allocation functions of the parser test binary; see Allocation_Tracker.h.
#include "parsers/Allocation_Tracker.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> Tracking{false};
std::atomic<bool> Tracker_Active{false};
std::atomic<std::size_t> Largest_Size{0};
std::atomic<std::size_t> Total_Size{0};

void* Tracked_Allocate(std::size_t size)
{
    // Set outside a scope as well, so one allocation through these functions is enough for
    // Active() to report them.
    Tracker_Active.store(true, std::memory_order_relaxed);
    if (Tracking.load(std::memory_order_relaxed)) {
        // Added before malloc runs, so a request that then fails is counted too.
        Total_Size.fetch_add(size, std::memory_order_relaxed);
        std::size_t largest = Largest_Size.load(std::memory_order_relaxed);
        // A failed exchange reloads largest. If 100 is to replace 40 but another thread has stored
        // 120, the loop ends and 120 stays.
        while (size > largest && !Largest_Size.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
        }
    }
    // malloc(0) may return null, so one byte is asked for and null can only mean failure.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

[[gnu::weak]] void* operator new(std::size_t size) { return Tracked_Allocate(size); }
[[gnu::weak]] void* operator new[](std::size_t size) { return Tracked_Allocate(size); }
[[gnu::weak]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::weak]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::weak]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::weak]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace Allocation_Tracker {

bool Active() { return Tracker_Active.load(); }
std::size_t Largest() { return Largest_Size.load(); }
std::size_t Total() { return Total_Size.load(); }

Scope::Scope()
{
    // Both counters are cleared before counting starts. They are shared, so a nested scope would
    // wipe the outer one's figures and stop its counting.
    Largest_Size = 0;
    Total_Size = 0;
    Tracking = true;
}

// The figures stay readable until the next scope begins.
Scope::~Scope() { Tracking = false; }

} // namespace Allocation_Tracker
