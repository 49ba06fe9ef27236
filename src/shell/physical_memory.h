// physical_memory: how much memory this process can hold at once.
//
// The computer's physical memory, or on Linux the process's address-space
// limit when that is lower (a limit set with ulimit -v or prlimit --as).
// Asks the system afresh at each call; safe on any thread.
#pragma once

#include <cstdint>

std::uint64_t physical_memory();
