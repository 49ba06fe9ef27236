#include "mail/setting_text.h"

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

TEST(SettingText, TextsStandAndOtherValuesTakeTheirJsonForm) {
  const std::pair<Json, std::string> cases[] = {
      {"smtp.example.com", "smtp.example.com"},
      {"", ""},
      {nullptr, ""},
      {false, ""},
      {0, ""},
      {Json::array(), ""},
      {587, "587"},
      {true, "true"},
      {Json::array({1}), "[1]"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(setting_text(value), text) << value.dump();
}

TEST(SettingText, BodyMustBeText) {
  EXPECT_EQ(body_text("Ciao", "email_body"), "Ciao");
  for (const Json& value : {Json(nullptr), Json(5), Json::array()}) {
    try {
      body_text(value, "email_body");
      FAIL() << value.dump();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Il valore di email_body non è un testo.");
    }
  }
}
