/*
 * Checks how the three optional permission texts of a protect request become a set of rights or a
 * refusal message, and how two sets of rights combine into one. Table rows pass through choose,
 * which fills a request and asks for its permissions, and describe flattens the resulting rights
 * to one line, so a mismatch shows all six at once.
 */
#include "protect/permissions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// In a row, {} leaves a field absent, while "" sends it empty; both have to give the full right.
struct Fields {
  std::optional<std::string> print, copy, modify;
};

PermissionsChoice choose(const Fields& f) {
  ProtectRequest protect;
  protect.allow_print = f.print;
  protect.allow_copy = f.copy;
  protect.allow_modify = f.modify;
  return chosen_permissions(protect);
}

// The rights as one line, in a fixed order, for readable failures.
std::string describe(const Permissions& p) {
  // The index is the numeric value of PrintRight, so this order must follow the enum: full is 0,
  // low is 1, none is 2.
  const char* print[] = {"full", "low", "none"};
  return std::string("print=") + print[static_cast<int>(p.print)] +
         " extract=" + std::to_string(p.extract) + " modify=" + std::to_string(p.modify_other) +
         " annotate=" + std::to_string(p.annotate_and_form) +
         " fill=" + std::to_string(p.form_filling) + " assemble=" + std::to_string(p.assemble);
}

}  // namespace

TEST(Permissions, TheFormsValuesGiveTheirRights) {
  const struct {
    Fields fields;
    const char* rights;
  } cases[] = {
      {{}, "print=full extract=1 modify=1 annotate=1 fill=1 assemble=1"},
      {{"", "", ""}, "print=full extract=1 modify=1 annotate=1 fill=1 assemble=1"},
      {{"full", "true", "true"}, "print=full extract=1 modify=1 annotate=1 fill=1 assemble=1"},
      {{"low", {}, {}}, "print=low extract=1 modify=1 annotate=1 fill=1 assemble=1"},
      {{"none", {}, {}}, "print=none extract=1 modify=1 annotate=1 fill=1 assemble=1"},
      {{{}, "false", {}}, "print=full extract=0 modify=1 annotate=1 fill=1 assemble=1"},
      // Filling in forms stays allowed.
      {{{}, {}, "false"}, "print=full extract=1 modify=0 annotate=0 fill=1 assemble=0"},
      {{"none", "false", "false"}, "print=none extract=0 modify=0 annotate=0 fill=1 assemble=0"},
  };
  for (const auto& c : cases) {
    const PermissionsChoice choice = choose(c.fields);
    // The streamed message is evaluated only on failure, when refusal holds a value, so the
    // dereference never meets an empty optional.
    EXPECT_FALSE(choice.refusal) << *choice.refusal;
    EXPECT_EQ(describe(choice.permissions), c.rights);
    EXPECT_EQ(
        choice.permissions.restricts_anything(),
        std::string(c.rights) != "print=full extract=1 modify=1 annotate=1 fill=1 assemble=1");
  }
}

TEST(Permissions, AnUnknownValueIsRefusedNamingItsField) {
  const struct {
    Fields fields;
    const char* refusal;
  } cases[] = {
      {{"high", {}, {}},
       "Il valore del campo allow_print non è valido: usa full, low oppure none."},
      {{"Full", {}, {}},
       "Il valore del campo allow_print non è valido: usa full, low oppure none."},
      {{{}, "no", {}}, "Il valore del campo allow_copy non è valido: usa true oppure false."},
      {{{}, "False", {}}, "Il valore del campo allow_copy non è valido: usa true oppure false."},
      {{{}, {}, "1"}, "Il valore del campo allow_modify non è valido: usa true oppure false."},
      {{{}, {}, " false"}, "Il valore del campo allow_modify non è valido: usa true oppure false."},
  };
  // Values are matched exactly, without trimming or folding case: "Full" and " false" are refused
  // just like "high".
  for (const auto& c : cases) {
    const PermissionsChoice choice = choose(c.fields);
    // ASSERT leaves the test here when there is no refusal, before the next line dereferences it.
    ASSERT_TRUE(choice.refusal) << c.refusal;
    EXPECT_EQ(*choice.refusal, c.refusal);
  }
}

TEST(Permissions, BothAllowOnlyWhatEachAllows) {
  // A default Permissions grants everything, so just the rights changed here can restrict the
  // result: low against full gives low, and extract and fill are each lost through one side.
  Permissions author;
  author.print = PrintRight::low;
  author.form_filling = false;
  Permissions sender;
  sender.print = PrintRight::full;
  sender.extract = false;
  EXPECT_EQ(describe(both(author, sender)),
            "print=low extract=0 modify=1 annotate=1 fill=0 assemble=1");
  EXPECT_EQ(describe(both(sender, author)), describe(both(author, sender)));
  sender.print = PrintRight::none;
  EXPECT_EQ(both(author, sender).print, PrintRight::none);
  EXPECT_FALSE(both(Permissions{}, Permissions{}).restricts_anything());
}
