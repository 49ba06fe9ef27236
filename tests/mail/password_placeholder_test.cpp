#include "mail/password_placeholder.h"

#include <gtest/gtest.h>

TEST(InsertPassword, OnePassFromLeftToRight) {
  struct Case {
    const char* body;
    const char* password;
    const char* text;
  };
  const Case cases[] = {
      {"La password è: {password}", "x1", "La password è: x1"},
      {"senza segnaposto", "x", "senza segnaposto"},
      {"{password} e {password}", "ab", "ab e ab"},
      {"{password}{password}", "{pass", "{pass{pass"},
      {"<{password}>", "{password}", "<{password}>"},  // not expanded again
      {"{pass{password}word}", "X", "{passXword}"},
      {"{Password} {password {password }", "x", "{Password} {password {password }"},
      {"", "x", ""},
      {"{password}", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(insert_password(c.body, c.password), c.text) << c.body;
}
