// memory_limits: how much memory this process can hold at once.
//
// Asks the system afresh at each call; safe on any thread.
#pragma once

#include <cstdint>

struct MemoryLimits {
  std::uint64_t physical;       // the computer's memory
  std::uint64_t address_space;  // the process's address-space limit (ulimit -v,
                                // prlimit --as); UINT64_MAX when there is none
};

MemoryLimits memory_limits();
