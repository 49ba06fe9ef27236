// json_text: a JSON value's compact text, for replies, the page and messages.
//
// A text that is not valid UTF-8 (a file-system message quoting a path) is
// written with replacement characters, so writing never fails. Pure
// function; safe on any thread.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

inline std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
