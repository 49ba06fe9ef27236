#include "settings/settings_file.h"

namespace {

#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

constexpr const char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

std::string format_settings(const nlohmann::ordered_json& record) {
  const std::string text = record.dump(4, ' ', true);
  // With ensure_ascii every line break inside a text is written as \n, so
  // each '\n' left is a line end of the layout.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      out += kLineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<nlohmann::ordered_json> parse_settings(const std::string& text) {
  // nlohmann's reader would skip a byte-order mark; the file must not have one.
  if (text.compare(0, sizeof kByteOrderMark - 1, kByteOrderMark) == 0) return std::nullopt;
  nlohmann::ordered_json value = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  return value;
}
