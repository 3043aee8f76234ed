#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace taxi::bench {
std::atomic<long> gAllocations{0};
std::atomic<bool> gWatchAllocations{false};

// Out of line and kept, so that a breakpoint on it is hit.
__attribute__((noinline, used)) void AllocationWatched(std::size_t size) {
    asm volatile("" : : "r"(size) : "memory");
}
}  // namespace taxi::bench

// Kept out of line in their own file, so that the optimiser cannot pair an inlined new with
// a delete from the standard library.
void* operator new(std::size_t size) {
    taxi::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (taxi::bench::gWatchAllocations.load(std::memory_order_relaxed)) {
        taxi::bench::AllocationWatched(size);
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
