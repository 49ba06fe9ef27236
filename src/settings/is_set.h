// The is-set rule for JSON values.
//
// Pure function; safe on any thread.
#pragma once

#include <nlohmann/json.hpp>

// False for null, false, the number 0, the empty text, an empty array and an
// empty object; true for every other value.
bool is_set(const nlohmann::ordered_json& value);
