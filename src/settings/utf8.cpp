#include "settings/utf8.h"

#include <nlohmann/json.hpp>

bool is_utf8(const std::string& bytes) {
  // The JSON writer checks every text it writes against the UTF-8 grammar.
  try {
    nlohmann::json(bytes).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}
