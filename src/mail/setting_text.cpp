/*
 * Reads settings values as text, either leniently with a fallback for other types or strictly with
 * a throw.
 */
#include "mail/setting_text.h"

#include <stdexcept>

#include "settings/is_set.h"
#include "shell/web/json_text.h"

std::string setting_text(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!is_set(value)) return "";
  return json_text(value);
}

const std::string& body_text(const nlohmann::ordered_json& body, const std::string& key) {
  if (!body.is_string()) throw std::invalid_argument("Il valore di " + key + " non è un testo.");
  // Points into body, so it is valid only while body lives unchanged.
  return body.get_ref<const std::string&>();
}
