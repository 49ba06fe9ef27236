// The is-set rule: whether a value counts as given, for the settings'
// JSON values and for the text fields of a form alike.
//
// Pure function; safe on any thread.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// False for null, false, the number 0, the empty text, an empty array and an
// empty object; true for every other value.
bool is_set(const nlohmann::ordered_json& value);

// A text field is set when it came and is not empty.
inline bool is_set(const std::optional<std::string>& field) { return field && !field->empty(); }
