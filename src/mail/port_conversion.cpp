/*
 * Sorts a JSON value by its type and turns it into a signed 64-bit integer: integers pass through,
 * fractions are truncated, texts are parsed. Whatever does not fit ends in the same refusal, which
 * shows the value through json_text.
 */
#include "mail/port_conversion.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "shell/web/json_text.h"

namespace {

[[noreturn]] void refuse(const nlohmann::ordered_json& value) {
  throw std::invalid_argument("Porta SMTP non valida: " + json_text(value));
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::int64_t from_text(const nlohmann::ordered_json& value) {
  const std::string& text = value.get_ref<const std::string&>();
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  // from_chars takes a minus sign but no plus sign.
  if (begin < end && text[begin] == '+' && (end - begin == 1 || text[begin + 1] != '-')) ++begin;
  std::int64_t port = 0;
  const char* first = text.data() + begin;
  const char* last = text.data() + end;
  const auto [stop, error] = std::from_chars(first, last, port);
  // Refuses an empty or blank text, a number beyond 64 bits, and leftover characters: "587x" stops
  // at the x.
  if (first == last || error != std::errc() || stop != last) refuse(value);
  return port;
}

std::int64_t from_fraction(const nlohmann::ordered_json& value) {
  // 587.9 gives 587 and -0.5 gives 0. The negated range test below also refuses NaN, for which
  // every comparison is false.
  const double whole = std::trunc(value.get<double>());
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) refuse(value);
  return static_cast<std::int64_t>(whole);
}

}  // namespace

std::int64_t convert_port(const nlohmann::ordered_json& value) {
  // is_number_integer is also true for unsigned values, which need the range check below before
  // their cast.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) refuse(value);
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_float()) return from_fraction(value);
  if (value.is_string()) return from_text(value);
  refuse(value);
}
