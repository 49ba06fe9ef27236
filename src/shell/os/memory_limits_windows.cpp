#include "shell/os/memory_limits.h"

#include <windows.h>

// A 64-bit process's address space is far beyond any memory it could hold.
MemoryLimits memory_limits() {
  MemoryLimits limits{UINT64_MAX, UINT64_MAX};
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) limits.physical = status.ullTotalPhys;
  return limits;
}
