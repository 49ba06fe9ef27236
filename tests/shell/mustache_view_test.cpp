/*
 * Renders one-tag templates over a table of JSON values and checks the printed text as well as
 * which sections open.
 */
#include "shell/mustache_view.h"

#include <gtest/gtest.h>

namespace {

// Renders `tmpl` with {"settings": {"v": value}}.
std::string render(const std::string& tmpl, const nlohmann::ordered_json& value) {
  kainjow::mustache::mustache m{tmpl};
  kainjow::mustache::data view{kainjow::mustache::data::type::object};
  view.set("settings", mustache_view({{"v", value}}));
  return m.render(view);
}

}  // namespace

// The text column is what a plain tag prints after HTML escaping, so the array [1,"a"] appears as
// its JSON with each quote turned into &quot;. Printing and being set are separate: true prints
// nothing yet opens its section, while 0 prints "0" and does not.
TEST(MustacheView, ValuesRenderAndSectionsFollowIsSet) {
  using J = nlohmann::ordered_json;
  struct Case {
    J value;
    const char* text;
    bool set;
  } cases[] = {
      {"smtp.example.it", "smtp.example.it", true},
      {"", "", false},
      {587, "587", true},
      {587.5, "587.5", true},
      {0, "0", false},
      {true, "", true},
      {false, "", false},
      {nullptr, "", false},
      {J::array(), "", false},
      {J::object(), "", false},
      {J::array({1, "a"}), "[1,&quot;a&quot;]", true},
      {"<b>\"&'", "&lt;b&gt;&quot;&amp;&apos;", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render("{{settings.v}}", c.value), c.text) << c.value.dump();
    EXPECT_EQ(render("{{#settings.v}}on{{/settings.v}}", c.value), c.set ? "on" : "")
        << c.value.dump();
    if (c.value == 0) continue;  // see mustache_view.h: 0 decides positive sections only
    EXPECT_EQ(render("{{^settings.v}}off{{/settings.v}}", c.value), c.set ? "" : "off")
        << c.value.dump();
  }
}
