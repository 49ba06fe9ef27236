#include "settings/save_settings_route.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_store.h"

Reply api_save_settings(Request& request) {
  nlohmann::ordered_json& body = request.json;
  if (!body.is_object()) throw HttpError{400};
  nlohmann::ordered_json record = load_settings();
  const nlohmann::ordered_json defaults = default_settings();
  std::vector<std::string> keys;
  for (const auto& item : defaults.items()) keys.push_back(item.key());
  keys.insert(keys.end(), std::begin(kPageMembers), std::end(kPageMembers));
  for (const std::string& key : keys) {
    const auto member = body.find(key);
    // Moved, not copied: a copy would recurse through a deeply nested value.
    if (member != body.end()) record[key] = std::move(*member);
  }
  try {
    save_settings(record);
  } catch (const SettingsNotWritten& failure) {
    return settings_not_written_reply(failure);
  }
  return status_reply("success", "Impostazioni salvate con successo.");
}
