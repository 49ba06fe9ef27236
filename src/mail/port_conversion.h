// The SMTP port as a whole number, from a stored or posted JSON value.
//
// Shared by the mail step and the SMTP connection test, so both read a port
// the same way. Pure function; safe on any thread.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

// A number gives its whole part (toward zero); a text gives the decimal
// whole number it holds, with an optional sign and blanks around it.
// Anything else (null, the empty text, other texts, booleans, arrays,
// objects, numbers beyond 64 bits) throws std::invalid_argument.
std::int64_t convert_port(const nlohmann::ordered_json& value);
