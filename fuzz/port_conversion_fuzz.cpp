// Fuzz target: the port conversion, on any stored or posted value.
//
// The input is tried twice: as the JSON text of the value (numbers, texts,
// arrays, anything a settings file or a request can hold) and as the raw
// bytes of a text value. The conversion either gives a number or refuses
// with std::invalid_argument; any other way out is a fault.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "mail/port_conversion.h"

namespace {

using Json = nlohmann::ordered_json;

void convert(const Json& value) {
  try {
    (void)convert_port(value);
  } catch (const std::invalid_argument&) {
    // refused: the step fails with this text before any connection
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  convert(Json(text));
  const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded()) convert(parsed);
  return 0;
}
