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
  std::string name = without_extension(last_component(client_filename)) + kSuffix;
  for (char& c : name)
    if (is_control(c) || is_forbidden(c)) c = '_';
  return name;
}
