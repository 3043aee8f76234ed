#pragma once

// Counts heap allocations in a benchmark binary, so a benchmark can show that its steady
// state allocates nothing. Link AllocationCounter.cpp into the binary: it replaces the global
// operator new and delete.

#include <atomic>
#include <cstddef>

namespace taxi::bench {
extern std::atomic<long> gAllocations;

// While set, every allocation also calls AllocationWatched: a place for a debugger's
// breakpoint (`break taxi::bench::AllocationWatched`, then `bt`) to show where the
// allocations of the frames a benchmark counts come from.
extern std::atomic<bool> gWatchAllocations;
void AllocationWatched(std::size_t size);
}  // namespace taxi::bench
