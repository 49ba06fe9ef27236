// How deeply a JSON value nests arrays and objects.
//
// Copying and writing a JSON value recurse once per level, so a value
// nested thousands of levels deep would exhaust a thread's stack. The store
// neither writes nor returns such a value. Pure function; safe on any thread.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

// Settings never come near this; it stays far from any thread's stack limit.
constexpr std::size_t kMaxNesting = 512;

// True when arrays and objects in `value` nest more than `limit` levels
// (a text or number is level 0, [] level 1). Does not itself recurse.
bool nested_deeper_than(const nlohmann::ordered_json& value, std::size_t limit);
