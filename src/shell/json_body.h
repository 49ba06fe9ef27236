// Reads a JSON request body the way the web layer promises its handlers.
//
// Pure functions over their arguments; safe on any thread.
#pragma once

#include <istream>
#include <string>

#include <nlohmann/json.hpp>

// True for application/json and application/<anything>+json, with or
// without parameters, in any letter case.
bool is_json_content_type(const std::string& content_type);

// The body parsed as any JSON value; throws HttpError{400} when it does not
// parse (invalid UTF-8 included).
nlohmann::ordered_json parse_json_body(std::istream& body);
