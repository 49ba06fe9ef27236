// How a settings value that the mail code uses as a text is read.
//
// Stored settings keep whatever JSON type they arrived with. Pure functions;
// safe on any thread.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// A text as it stands; a value that is not set (null, false, 0, ...) as the
// empty text; any other value as its JSON form (587 as "587").
std::string setting_text(const nlohmann::ordered_json& value);

// `body` when it is a text; otherwise throws std::invalid_argument naming
// `key`, since an e-mail body is never made up from another type.
const std::string& body_text(const nlohmann::ordered_json& body, const std::string& key);
