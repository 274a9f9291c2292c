// Heap allocations of a benchmark program, counted by replacing operator
// new in AllocationCount.cpp: link that source into the program.
#pragma once

#include <cstdint>

namespace tavorin::bench {

// Allocations since the program started.
std::uint64_t Allocations();

}  // namespace tavorin::bench
