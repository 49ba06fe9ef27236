#include "mail/address_check_route.h"

#include <gtest/gtest.h>

namespace {

const char* const kNotAList =
    "Il valore dell'intestazione To non è un elenco di indirizzi valido: \"%s\". Ogni "
    "indirizzo va scritto come nome@dominio e separato dagli altri con una virgola.";
const char* const kNotOne =
    "Il valore \"%s\" non è un solo indirizzo: per ogni persona ne va scritto uno, come "
    "nome@dominio.";

std::string with_value(const char* text, const std::string& value) {
  std::string out = text;
  return out.replace(out.find("%s"), 2, value);
}

}  // namespace

// One address, in any form the recipient takes, is accepted; anything the
// recipient's rule refuses keeps that rule's text, and a list or a group
// that names nobody is refused for not being one address.
TEST(SingleAddressRefusal, ExactlyOneAddressOfTheRecipientsRule) {
  const struct {
    std::string address;
    std::optional<std::string> refusal;
  } cases[] = {
      {"anna@example.com", std::nullopt},
      {"Mario Rossi <mario@example.com>", std::nullopt},
      {"\"Rossi, Mario\" <m@x.it>", std::nullopt},
      {"  a@b.it\t", std::nullopt},
      {"Ufficio: a@b.it;", std::nullopt},
      {"a@b.it, c@d.it", with_value(kNotOne, "a@b.it, c@d.it")},
      {"Nessuno:;", with_value(kNotOne, "Nessuno:;")},
      {"a@b.it; c@d.it", with_value(kNotAList, "a@b.it; c@d.it")},
      {"non-un-indirizzo", with_value(kNotAList, "non-un-indirizzo")},
      {"", with_value(kNotAList, "")},
      {"a@b.it\r\nBcc: x@y.it", "Il valore dell'intestazione To contiene un a capo."},
      {"a@b.it\n", "Il valore dell'intestazione To contiene un a capo."},
  };
  for (const auto& c : cases) EXPECT_EQ(single_address_refusal(c.address), c.refusal) << c.address;
}
