#include "mail/address_list.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using Addresses = std::vector<std::string>;

}  // namespace

TEST(WholeAddressList, ListsThatParseWholeGiveEveryMailbox) {
  const struct {
    const char* list;
    Addresses addresses;
  } cases[] = {
      {"a@b.it", {"a@b.it"}},
      {"a@b.it, c@d.it", {"a@b.it", "c@d.it"}},
      {"a@b.it,c@d.it", {"a@b.it", "c@d.it"}},
      {"  a@b.it ,\tc@d.it  ", {"a@b.it", "c@d.it"}},
      {"Mario Rossi <mario@example.com>, anna@example.com",
       {"mario@example.com", "anna@example.com"}},
      {"\"Rossi, Mario\" <m@x.it>, \"Bianchi; Anna\" <a@x.it>", {"m@x.it", "a@x.it"}},
      {"\"Rossi, (Mario)\" <m@x.it>", {"m@x.it"}},
      {"\"Rossi \\\"Mario\\\", <a>\" <m@x.it>", {"m@x.it"}},
      {"\"a@b\" <c@d.it>", {"c@d.it"}},
      {"m@x.it (Mario \\) (nota) ufficio)", {"m@x.it"}},
      {"m@x.it (Mario, ufficio)", {"m@x.it"}},
      {"(nota, sì) m@x.it", {"m@x.it"}},
      {"<m@x.it>", {"m@x.it"}},
      {"Però Città <m@x.it>", {"m@x.it"}},
      {"=?UTF-8?Q?Per=C3=B2?= <m@x.it>", {"m@x.it"}},
      {"\"x, y\"@b.it", {"\"x, y\"@b.it"}},
      {"a@[192.0.2.1]", {"a@[192.0.2.1]"}},
      {"<@r.it,@s.it:a@b.it>", {"a@b.it"}},
      {"Squadra: b@example.com, c@example.com;", {"b@example.com", "c@example.com"}},
      {"a@b.it, Squadra: b@example.com;, c@d.it", {"a@b.it", "b@example.com", "c@d.it"}},
      {"Nessuno:;", {}},
      {"a@b.it, Nessuno: ;", {"a@b.it"}},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_address_list("To", c.list), c.addresses) << c.list;
}

TEST(WholeAddressList, RefusesWhatDoesNotParseWholeAndNamesIt) {
  const char* cases[] = {
      // separators other than the comma
      "a@b.it; c@d.it",
      "a@b.it;c@d.it",
      "a@b.it c@d.it",
      "a@b.it;",
      // bare words, alone or in a list or a group
      "non-un-indirizzo",
      "Mario Rossi",
      "Mario <mario>",
      "a@b.it, mario",
      "G: mario;",
      "\"a@b\"",
      // empty items
      "",
      "   ",
      "a@b.it,,c@d.it",
      "a@b.it, , c@d.it",
      ",a@b.it",
      "a@b.it,",
      "a@b.it, ",
      "a@b.it, (nota)",
      "G:, a@b.it;",
      "G: a@b.it,;",
      // a name with an unquoted comma: the parser would make one name of both parts
      "Rossi, Mario <m@x.it>",
      "mario.rossi, Anna <a@x.it>",
      // an unquoted "@" in a name, angle brackets without their partner or doubled
      "a@b.it <c@d.it>",
      "Mario <a@b.it",
      "a@b.it>",
      "<<a@b.it>>",
      "Mario <a@b.it> c@d.it",
      // groups: unterminated, nested, not followed by a comma, an address for a name
      "G: a@b.it",
      "A: B: c@d.it;;",
      "G: a@b.it; c@d.it",
      "a@b.it: c@d.it;",
      // trailing or broken text
      "a@b.it garbage",
      "a@b.it\"",
      "a@b.it (aperta",
      "\"Rossi",
      "a@b.it, \"x",
      "a@b@c.it",
      "a@",
      "@b.it",
      "a@.it",
      "a b@c.it",
      "a@b.it \\",
  };
  for (const char* list : cases) {
    try {
      whole_address_list("Cc", list);
      ADD_FAILURE() << "accepted: " << list;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Il valore dell'intestazione Cc non è un elenco di indirizzi "
                            "valido: \"") +
                    list +
                    "\". Ogni indirizzo va scritto come nome@dominio e separato dagli altri "
                    "con una virgola.");
    }
  }
}

TEST(WholeAddressList, RefusesANulByteAndWhatFollowsIt) {
  EXPECT_THROW(whole_address_list("To", std::string("a@b.it\0, c@d.it", 15)),
               std::invalid_argument);
}

TEST(FirstMailbox, TheSenderIsReadAsThePlainLoginNameToo) {
  EXPECT_EQ(first_mailbox("Mittente <mittente@example.com>"), "mittente@example.com");
  EXPECT_EQ(first_mailbox("mittente"), "mittente");
  EXPECT_EQ(first_mailbox("a@b.it, c@d.it"), "a@b.it");
  EXPECT_EQ(first_mailbox(""), "");
}
