#include "mail/port_conversion.h"

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

TEST(PortConversion, TakesWholeNumbers) {
  const std::pair<Json, std::int64_t> cases[] = {
      {587, 587},   {Json(587u), 587}, {587.9, 587},         {-3.7, -3},  {0.2, 0},
      {"587", 587}, {" 587 ", 587},    {"\t25\r\n", 25},     {"+25", 25}, {"-25", -25},
      {"0025", 25}, {"-0", 0},         {Json(70000), 70000},
  };
  for (const auto& [value, port] : cases) EXPECT_EQ(convert_port(value), port) << value.dump();
}

TEST(PortConversion, RefusesEverythingElse) {
  const Json cases[] = {nullptr,
                        "",
                        "  ",
                        "abc",
                        "5 87",
                        "587.0",
                        "0x10",
                        "+-5",
                        "-+5",
                        "+",
                        "-",
                        "1e3",
                        "587a",
                        true,
                        false,
                        Json::array({587}),
                        Json::object(),
                        1e30,
                        -1e30,
                        "99999999999999999999",
                        Json(18446744073709551615u)};
  for (const Json& value : cases) {
    EXPECT_THROW(convert_port(value), std::invalid_argument) << value.dump();
  }
}

TEST(PortConversion, FailureNamesTheValue) {
  try {
    convert_port("");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Porta SMTP non valida: \"\"");
  }
}
