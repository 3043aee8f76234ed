#pragma once

// Counts heap allocations in a benchmark binary, so a benchmark can show that its steady
// state allocates nothing. Link AllocationCounter.cpp into the binary: it replaces the global
// operator new and delete.

#include <atomic>

namespace taxi::bench {
extern std::atomic<long> gAllocations;
}  // namespace taxi::bench
