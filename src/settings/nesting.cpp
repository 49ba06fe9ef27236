#include "settings/nesting.h"

#include <utility>
#include <vector>

bool nested_deeper_than(const nlohmann::ordered_json& value, std::size_t limit) {
  std::vector<std::pair<const nlohmann::ordered_json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [current, depth] = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    if (depth + 1 > limit) return true;
    for (const auto& member : *current) pending.emplace_back(&member, depth + 1);
  }
  return false;
}
