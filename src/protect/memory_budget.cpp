#include "protect/memory_budget.h"

#include <atomic>

#include "shell/physical_memory.h"

namespace {

const char* const kBusyText =
    "Il programma sta elaborando altri file grandi e ora non ha memoria per questo: "
    "riprova tra qualche istante.";

// What the requests in flight have claimed.
std::atomic<std::uint64_t> claimed_by_all{0};

std::uint64_t budget() {
  static const std::uint64_t bytes = physical_memory() / 4 * 3;
  return bytes;
}

// What a protect of an upload of `upload_bytes` needs; anything over `cap`
// counts as just over it, so that no count overflows.
std::uint64_t need(std::uint64_t upload_bytes, std::uint64_t cap) {
  if (upload_bytes > cap / 2) return cap + 1;
  return upload_bytes * 2 + upload_bytes / 2;
}

}  // namespace

MemoryClaim::~MemoryClaim() { claimed_by_all -= claimed_; }

void MemoryClaim::cover(std::uint64_t upload_bytes) {
  const std::uint64_t total = budget();
  const std::uint64_t wanted = need(upload_bytes, total);
  if (wanted <= claimed_) return;
  if (wanted > total) throw MemoryRefused(kNotEnoughMemoryText, "memory");
  const std::uint64_t more = wanted - claimed_;
  std::uint64_t all = claimed_by_all.load();
  do {
    if (all + more > total) throw MemoryRefused(kBusyText, "busy");
  } while (!claimed_by_all.compare_exchange_weak(all, all + more));
  claimed_ = wanted;
}
