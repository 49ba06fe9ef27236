#include "protect/encrypted_filename.h"

#include <string>

namespace {

const char kSuffix[] = "_protetto.pdf";

std::string last_component(const std::string& name) {
  const auto separator = name.find_last_of("/\\:");
  return separator == std::string::npos ? name : name.substr(separator + 1);
}

// An extension starts at the last dot only when something other than dots
// stands before it, so ".pdf" and "..bozza" keep their leading dots.
std::string without_extension(const std::string& component) {
  const auto dot = component.rfind('.');
  if (dot == std::string::npos) return component;
  if (component.find_first_not_of('.') >= dot) return component;
  return component.substr(0, dot);
}

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// The UTF-8 length of a bidirectional embedding, override or isolate control
// (U+202A to U+202E, U+2066 to U+2069) at `at`, or 0. One of them makes the
// rest of a name read the other way: "fattura\u202Efdp.exe" shows as
// "fatturaexe.pdf".
size_t bidi_control_at(const std::string& name, size_t at) {
  if (name.compare(at, 2, "\xe2\x80") == 0 && at + 2 < name.size()) {
    const auto last = static_cast<unsigned char>(name[at + 2]);
    if (last >= 0xaa && last <= 0xae) return 3;
  }
  if (name.compare(at, 2, "\xe2\x81") == 0 && at + 2 < name.size()) {
    const auto last = static_cast<unsigned char>(name[at + 2]);
    if (last >= 0xa6 && last <= 0xa9) return 3;
  }
  return 0;
}

// Characters that Windows refuses in a file name (the separators are gone
// already); elsewhere any of them may be saved.
#ifdef _WIN32
constexpr char kForbidden[] = "<>:\"|?*";
#else
constexpr char kForbidden[] = "";
#endif

bool is_forbidden(char c) {
  return c != '\0' && std::char_traits<char>::find(kForbidden, sizeof kForbidden - 1, c);
}

}  // namespace

std::string encrypted_filename(const std::string& client_filename) {
  const std::string formed = without_extension(last_component(client_filename)) + kSuffix;
  std::string name;
  name.reserve(formed.size());
  for (size_t at = 0; at < formed.size();) {
    if (const size_t length = bidi_control_at(formed, at)) {
      name += '_';
      at += length;
    } else {
      name += is_control(formed[at]) || is_forbidden(formed[at]) ? '_' : formed[at];
      ++at;
    }
  }
  return name;
}
