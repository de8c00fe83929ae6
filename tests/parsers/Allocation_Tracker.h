// Counts the allocations of the parser test binary (the replacement allocation functions
// are in Allocation_Tracker.cpp), so that tests of damaged and hostile inputs can check
// that a parser allocates no more than the input it was given can justify.
//
//     Allocation_Tracker::Scope scope;       // counts from here to its end
//     ... parse ...
//     if (Allocation_Tracker::Active())
//         EXPECT_LE(Allocation_Tracker::Largest(), limit);
//
// The replacements are weak: a binary that brings its own keeps them, and Active() then
// stays false, so the checks are skipped.
#pragma once

#include <cstddef>

namespace Allocation_Tracker {

// The replacement functions are the ones in use.
bool Active();
// The largest single allocation and the sum of all of them since the scope began.
std::size_t Largest();
std::size_t Total();

class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace Allocation_Tracker
