#include "settings/save_settings_route.h"

#include <utility>

#include "settings/settings_store.h"

Reply api_save_settings(Request& request) {
  nlohmann::ordered_json& body = request.json;
  if (!body.is_object()) throw HttpError{400};
  nlohmann::ordered_json record = load_settings();
  const nlohmann::ordered_json defaults = default_settings();
  for (const auto& item : defaults.items()) {
    const auto member = body.find(item.key());
    // Moved, not copied: a copy would recurse through a deeply nested value.
    if (member != body.end()) record[item.key()] = std::move(*member);
  }
  try {
    save_settings(record);
  } catch (const SettingsNotWritten& failure) {
    return settings_not_written_reply(failure);
  }
  return status_reply("success", "Impostazioni salvate con successo.");
}
