#include "shell/mustache_view.h"

#include "settings/is_set.h"
#include "shell/web/json_text.h"

namespace {

using kainjow::mustache::data;
using Json = nlohmann::ordered_json;

// A lambda is the one kind of data that renders as a variable yet can still
// decide a section: called with the section's text, it renders nothing.
data zero_view(const Json& value) {
  const std::string digits = json_text(value);
  return data{kainjow::mustache::lambda{
      [digits](const std::string& section) { return section.empty() ? digits : std::string(); }}};
}

data member_view(const Json& value) {
  if (!is_set(value)) return value.is_number() ? zero_view(value) : data{data::type::bool_false};
  if (value.is_boolean()) return data{data::type::bool_true};
  if (value.is_string()) return data{value.get<std::string>()};
  return data{json_text(value)};
}

}  // namespace

data mustache_view(const Json& value) {
  if (!value.is_object()) return member_view(value);
  data object{data::type::object};
  for (const auto& [key, member] : value.items()) object.set(key, member_view(member));
  return object;
}
