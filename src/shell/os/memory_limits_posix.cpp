#include "shell/os/memory_limits.h"

#include <sys/resource.h>
#include <unistd.h>

MemoryLimits memory_limits() {
  MemoryLimits limits{UINT64_MAX, UINT64_MAX};
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0)
    limits.physical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    limits.address_space = limit.rlim_cur;
  return limits;
}
