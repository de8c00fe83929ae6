// The non-throwing allocation functions, as the standard describes their default: they
// call the throwing form. This test binary also holds a test that replaces the throwing
// forms and the deletes (to count allocations) but not these, so under AddressSanitizer a
// block from the sanitizer's own non-throwing new (std::stable_sort's buffer, in the
// engine's parser order) came back through the replaced delete and was reported as an
// allocation mismatch. Weak, so that a binary with a full set of its own keeps that.
#include <new>

[[gnu::weak]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

[[gnu::weak]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

[[gnu::weak]] void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
[[gnu::weak]] void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete[](p); }
