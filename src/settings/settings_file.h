// The text form of settings.json.
//
// Writing: nlohmann's dump with four spaces of indent and only printable
// ASCII (every other character as \u escapes), members in record order, the
// platform's line end (CR LF on Windows), no final line break. Reading:
// any JSON object in UTF-8 without a byte-order mark.
//
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Throws nlohmann::json::type_error when a text in `record` is not UTF-8.
std::string format_settings(const nlohmann::ordered_json& record);

// The object that `text` holds, or nothing when `text` is no JSON object
// (not UTF-8, a byte-order mark, not JSON, another JSON value).
std::optional<nlohmann::ordered_json> parse_settings(const std::string& text);
