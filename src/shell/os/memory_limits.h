// How much memory this process can hold, as the operating system tells it.
//
// One file per system (memory_limits_posix.cpp, memory_limits_windows.cpp).
// Asked afresh at each call; safe on any thread.
#pragma once

#include <cstdint>

// How much memory this process can hold at once, asked afresh at each call.
struct MemoryLimits {
  std::uint64_t physical;       // the computer's memory
  std::uint64_t address_space;  // the process's address-space limit (ulimit -v,
                                // prlimit --as); UINT64_MAX when there is none
};
MemoryLimits memory_limits();
