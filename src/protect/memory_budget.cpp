#include "protect/memory_budget.h"

#include <algorithm>
#include <atomic>

#include "shell/os/free_memory.h"
#include "shell/os/memory_limits.h"

namespace {

const char* const kBusyText =
    "Il programma sta elaborando altri file grandi e ora non ha memoria per questo: "
    "riprova tra qualche istante.";

// What the requests in flight have claimed.
std::atomic<std::uint64_t> claimed_by_all{0};

// Three quarters of the computer's memory. An address-space limit counts
// for less: the allocator and qpdf reserve address space beyond the memory
// they touch, about twice as much for one large stream (5.5 times the
// upload against 3 times resident).
std::uint64_t budget() {
  static const std::uint64_t bytes = [] {
    const MemoryLimits limits = memory_limits();
    return std::min(limits.physical / 4 * 3, limits.address_space / 5 * 2);
  }();
  return bytes;
}

// What a protect of an upload of `upload_bytes` needs: the upload, qpdf's
// copy of a stream as large as the whole file, and the protected copy.
// Anything over `cap` counts as just over it, so that no count overflows.
std::uint64_t need(std::uint64_t upload_bytes, std::uint64_t cap) {
  if (upload_bytes > cap / 3) return cap + 1;
  return upload_bytes * 3;
}

}  // namespace

MemoryClaim::~MemoryClaim() {
  claimed_by_all -= claimed_;
  if (largest_ >= kLargeWork) give_back_free_memory();
}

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
  largest_ = wanted;
}

void MemoryClaim::keep_only(std::uint64_t held_bytes) {
  if (held_bytes >= claimed_) return;
  claimed_by_all -= claimed_ - held_bytes;
  claimed_ = held_bytes;
}
