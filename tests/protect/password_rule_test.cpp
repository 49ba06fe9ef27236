#include "protect/password_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeated(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

const char kTooLong[] = "La password è troppo lunga";
const char kTransformed[] = "caratteri che alcuni lettori PDF trasformano";
const char kRightToLeft[] = "da destra a sinistra";
const char kUnknown[] = "caratteri che alcuni lettori PDF non riconoscono";
const char kNotUtf8[] = "La password contiene byte che non formano testo UTF-8: riscrivila.";

}  // namespace

TEST(PasswordRule, AcceptsOnlyWhatEveryReaderTakesAlike) {
  const struct {
    const char* what;
    std::string password;
    // Each text the refusal must hold; none for an accepted password.
    std::vector<std::string> says;
  } cases[] = {
      {"plain ASCII", "Segreta123!", {}},
      {"blanks around", "  segreta  ", {}},
      {"only blanks", "   ", {}},
      {"an accented letter, composed", "perché", {}},
      {"CJK", "秘密の合言葉", {}},
      {"symbols that Unicode 3.2 assigns", "€5 𝄞 ©", {}},
      {"right-to-left letters alone", "סיסמה", {}},
      {"127 bytes", std::string(127, 'a'), {}},
      {"127 bytes of accented letters", repeated("è", 63) + "a", {}},
      {"128 bytes", std::string(128, 'a'), {kTooLong, "(128 byte)", "al massimo 127 byte"}},
      {"a character across byte 127", std::string(126, 'a') + "è", {kTooLong, "(128 byte)"}},
      {"too long and transformed",
       std::string(200, 'a') + "\u00a0",
       {kTooLong, kTransformed, "U+00A0 (spazio unificatore)"}},
      {"a decomposed accent",
       "perche\u0301",
       {kTransformed, "«e» seguita da U+0301", "un solo carattere"}},
      {"full-width letters", "ＡＢＣ", {kTransformed, "«Ａ» (U+FF21)", "«Ｂ» (U+FF22)"}},
      {"the fi ligature", "\ufb01ne", {kTransformed, "«ﬁ» (U+FB01)"}},
      {"a no-break space", "una\u00a0frase", {kTransformed, "U+00A0 (spazio unificatore)"}},
      {"a soft hyphen", "sil\u00adlaba", {kTransformed, "U+00AD (trattino morbido)"}},
      {"an ideographic space", "秘密\u3000鍵", {kTransformed, "U+3000 (spazio ideografico)"}},
      {"NUL first", std::string("\0segreto", 8), {kTransformed, "U+0000 (carattere nullo)"}},
      {"NUL inside", std::string("ab\0cd", 5), {kTransformed, "U+0000 (carattere nullo)"}},
      {"NUL alone", std::string("\0", 1), {kTransformed, "U+0000 (carattere nullo)"}},
      {"a control character",
       "ab\x01"
       "cd",
       {kTransformed, "U+0001 (carattere di controllo)"}},
      {"a tab", "ab\tcd", {kTransformed, "U+0009 (tabulazione)"}},
      {"a line end", "ab\ncd", {kTransformed, "U+000A (a capo)"}},
      {"DEL", "ab\x7f", {kTransformed, "U+007F (carattere di controllo)"}},
      {"a private-use character", "ab\ue000", {kTransformed, "U+E000"}},
      {"right-to-left mixed with Latin", "abcסיסמה", {kRightToLeft}},
      {"an emoji, unassigned in Unicode 3.2", "ciao🙂", {kUnknown, "«🙂» (U+1F642)"}},
      {"the rupee sign", "prezzo₹100", {kUnknown, "«₹» (U+20B9)"}},
      {"the rouble sign", "₽rubli", {kUnknown, "«₽» (U+20BD)"}},
      {"the capital sharp s", "STRAẞE", {kUnknown, "«ẞ» (U+1E9E)"}},
      {"a flag", "forza🇮🇹", {kUnknown, "«🇮» (U+1F1EE)", "«🇹» (U+1F1F9)"}},
      {"a skin-tone modifier", "ok👍🏽", {kUnknown, "«👍» (U+1F44D)", "«🏽» (U+1F3FD)"}},
      {"squared ideographs", "🈚🉐ok", {kUnknown, "«🈚» (U+1F21A)", "«🉐» (U+1F250)"}},
      {"the Reiwa era sign", "㋿2019", {kUnknown, "«㋿» (U+32FF)"}},
      {"an Arabic letter newer than 3.2", "abc\u08a0", {kUnknown, "(U+08A0)"}},
      {"a direction isolate", "a\u2066b", {kUnknown, "U+2066 (segno di direzione del testo)"}},
      {"an emoji joined by U+200D",
       "👩\u200d💻",
       {kTransformed, "U+200D", kUnknown, "«👩» (U+1F469)", "«💻» (U+1F4BB)"}},
      {"too long with an emoji",
       std::string(130, 'a') + "🙂",
       {kTooLong, "(134 byte)", kUnknown, "«🙂» (U+1F642)"}},
      {"not UTF-8", "perch\xe9", {kNotUtf8}},
      {"a cut character", "perch\xc3", {kNotUtf8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto refusal = password_refusal(c.password);
    if (c.says.empty()) {
      EXPECT_FALSE(refusal) << *refusal;
      continue;
    }
    ASSERT_TRUE(refusal);
    for (const std::string& text : c.says)
      EXPECT_NE(refusal->find(text), std::string::npos) << *refusal << "\nlacks: " << text;
  }
}

TEST(PasswordRule, NamesEachCharacterOnceAndAFewAtMost) {
  const auto once = password_refusal("a\u00a0b\u00a0c");
  ASSERT_TRUE(once);
  EXPECT_EQ(once->find("U+00A0"), once->rfind("U+00A0")) << *once;

  const auto many = password_refusal("\u00a0\u00ad\u3000\u200b\ufb01\uff21\uff22");
  ASSERT_TRUE(many);
  EXPECT_NE(many->find(" e altri."), std::string::npos) << *many;
  EXPECT_EQ(many->find("U+FF22"), std::string::npos) << *many;

  const auto emoji = password_refusal("🙂🙃😀😁😂🤣");
  ASSERT_TRUE(emoji);
  EXPECT_NE(emoji->find("«😂» (U+1F602) e altri."), std::string::npos) << *emoji;
  EXPECT_EQ(emoji->find("U+1F923"), std::string::npos) << *emoji;
}

TEST(PasswordRule, AnExpansionLongerThanTheTextIsExamined) {
  // U+FDFA becomes 18 code points under NFKC.
  const auto refusal = password_refusal(repeated("\ufdfa", 20));
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("U+FDFA"), std::string::npos) << *refusal;
}
