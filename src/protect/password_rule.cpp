#include "protect/password_rule.h"

#include <idn-free.h>
#include <stringprep.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using CodePoints = std::vector<uint32_t>;

// The message names at most this many characters; one is enough to act on.
constexpr std::size_t kMostNamed = 5;

struct IdnFree {
  void operator()(void* p) const { idn_free(p); }
};

// The code points of `utf8`, which holds no NUL, or nothing when it is no
// valid UTF-8.
std::optional<CodePoints> decode(const std::string& utf8) {
  std::size_t count = 0;
  std::unique_ptr<uint32_t, IdnFree> ucs4(
      stringprep_utf8_to_ucs4(utf8.data(), static_cast<ssize_t>(utf8.size()), &count));
  if (!ucs4) return std::nullopt;
  return CodePoints(ucs4.get(), ucs4.get() + count);
}

std::string encode(uint32_t c) {
  std::unique_ptr<char, IdnFree> utf8(stringprep_ucs4_to_utf8(&c, 1, nullptr, nullptr));
  return utf8 ? std::string(utf8.get()) : std::string();
}

// What SASLprep makes of a text: stringprep's result code, and the output
// when that is STRINGPREP_OK.
struct Prepared {
  int rc;
  CodePoints text;
};

// SASLprep as for a query, which lets code points that its Unicode (3.2)
// leaves unassigned through, or as for a stored string, which refuses them
// (STRINGPREP_CONTAINS_UNASSIGNED, found before anything is mapped).
enum class Unassigned { allowed, refused };

Prepared saslprep(const CodePoints& text, Unassigned unassigned = Unassigned::allowed) {
  const auto flags = static_cast<Stringprep_profile_flags>(
      unassigned == Unassigned::refused ? STRINGPREP_NO_UNASSIGNED : 0);
  // Mapping and NFKC may lengthen the text (U+FDFA becomes 18 code points):
  // the room grows until the output fits.
  for (std::size_t room = text.size() * 4 + 16;; room *= 4) {
    CodePoints out(text);
    out.resize(room);
    std::size_t length = text.size();
    const int rc = stringprep_4i(out.data(), &length, out.size(), flags, stringprep_saslprep);
    if (rc == STRINGPREP_TOO_SMALL_BUFFER) continue;
    out.resize(rc == STRINGPREP_OK ? length : 0);
    return {rc, std::move(out)};
  }
}

bool kept(const CodePoints& text) {
  const Prepared prepared = saslprep(text);
  return prepared.rc == STRINGPREP_OK && prepared.text == text;
}

// A code point that Unicode 3.2 does not assign (an emoji, "₹", "ẞ").
bool unassigned(uint32_t c) {
  return saslprep({c}, Unassigned::refused).rc == STRINGPREP_CONTAINS_UNASSIGNED;
}

bool is_bidi_failure(int rc) {
  return rc == STRINGPREP_BIDI_BOTH_L_AND_RAL || rc == STRINGPREP_BIDI_LEADTRAIL_NOT_RAL ||
         rc == STRINGPREP_BIDI_CONTAINS_PROHIBITED;
}

// Printable ASCII passes SASLprep unchanged, alone and after any character.
bool plain_ascii(uint32_t c) { return c >= 0x20 && c <= 0x7E; }

std::string code_of(uint32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

// The Italian name of the invisible characters a password is likeliest to
// hold, pasted from a document or a web page.
const char* italian_name(uint32_t c) {
  switch (c) {
    case 0x0000: return "carattere nullo";
    case 0x0009: return "tabulazione";
    case 0x000A:
    case 0x000D: return "a capo";
    case 0x00A0: return "spazio unificatore";
    case 0x00AD: return "trattino morbido";
    case 0x200B: return "spazio a larghezza zero";
    case 0x202F: return "spazio unificatore stretto";
    case 0x3000: return "spazio ideografico";
    case 0xFEFF: return "spazio unificatore a larghezza zero";
    case 0x061C:
    case 0x200E:
    case 0x200F: return "segno di direzione del testo";
  }
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return "carattere di controllo";
  if (c >= 0x2000 && c <= 0x200A) return "spazio tipografico";
  if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
    return "segno di direzione del testo";
  return nullptr;
}

// A character that SASLprep changes, prohibits or does not know on its
// own: its code and name where it has one; else the character itself
// beside its code, when it shows as something (as an unassigned one left
// alone does); else its code alone.
std::string describe(uint32_t c) {
  const std::string code = code_of(c);
  if (const char* name = italian_name(c)) return code + " (" + name + ")";
  const Prepared alone = saslprep({c});
  const bool shows =
      alone.rc == STRINGPREP_OK && !alone.text.empty() && alone.text != CodePoints{0x20};
  return shows ? "«" + encode(c) + "» (" + code + ")" : code;
}

// What the refusal says about some characters of a password.
struct Blame {
  std::vector<std::string> named;  // in the order of first appearance
  bool more = false;               // more than kMostNamed were found
  bool composed = false;           // a mark that joins the letter before it
  bool bidi = false;               // right-to-left letters mixed with others
  bool changed = false;            // SASLprep changes, prohibits or refuses something

  void name(const std::string& what) {
    if (std::find(named.begin(), named.end(), what) != named.end()) return;
    if (named.size() == kMostNamed) {
      more = true;
      return;
    }
    named.push_back(what);
  }
};

// Finds the characters of `piece` to blame: those that SASLprep changes or
// prohibits alone, and the marks that NFKC joins to the character before
// them (a decomposed accent).
void blame(const CodePoints& piece, Blame& found) {
  for (std::size_t i = 0; i < piece.size() && !found.more; ++i) {
    const uint32_t c = piece[i];
    if (plain_ascii(c)) continue;
    if (!kept({c})) {
      found.name(describe(c));
    } else if (i > 0 && kept({piece[i - 1]})) {
      const CodePoints pair{piece[i - 1], c};
      const Prepared together = saslprep(pair);  // a bidi failure joins nothing
      if (together.rc != STRINGPREP_OK || together.text == pair) continue;
      found.composed = true;
      found.name("«" + encode(piece[i - 1]) + "» seguita da " + code_of(c));
    }
  }
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : between) + part;
  return text;
}

std::string characters_sentence(const Blame& found) {
  std::string text =
      "La password contiene caratteri che alcuni lettori PDF trasformano, così il file non "
      "si aprirebbe con tutti";
  if (found.named.empty()) return text + ": toglili o sostituiscili.";
  text += ": " + joined(found.named, ", ") + (found.more ? " e altri" : "");
  text += ". Toglili o sostituiscili";
  if (found.composed) text += " (una lettera accentata va scritta come un solo carattere)";
  return text + ".";
}

// Finds the code points of `piece` that Unicode 3.2 does not assign, which
// SASLprep for a stored string refuses: its result code names none, so each
// character is tried alone.
void blame_unassigned(const CodePoints& piece, Blame& unknown) {
  if (saslprep(piece, Unassigned::refused).rc != STRINGPREP_CONTAINS_UNASSIGNED) return;
  unknown.changed = true;
  for (std::size_t i = 0; i < piece.size() && !unknown.more; ++i)
    if (!plain_ascii(piece[i]) && kept({piece[i]}) && unassigned(piece[i]))
      unknown.name(describe(piece[i]));
}

std::string unknown_sentence(const Blame& unknown) {
  std::string text =
      "La password contiene caratteri che alcuni lettori PDF non riconoscono (come le emoji "
      "e alcuni simboli recenti), così il file non si aprirebbe con tutti";
  if (unknown.named.empty()) return text + ": toglili o sostituiscili.";
  return text + ": " + joined(unknown.named, ", ") + (unknown.more ? " e altri" : "") +
         ". Toglili o sostituiscili.";
}

}  // namespace

std::optional<std::string> password_refusal(const std::string& password) {
  std::vector<std::string> sentences;
  if (password.size() > kMaxPasswordBytes)
    sentences.push_back("La password è troppo lunga (" + std::to_string(password.size()) +
                        " byte): al massimo 127 byte, cioè 127 lettere semplici e meno se "
                        "ci sono lettere accentate o altri simboli. Accorciala.");

  // The UTF-8 decoder stops at NUL, so each piece between NULs is examined
  // alone; a NUL is prohibited itself.
  Blame found;    // characters that SASLprep changes or prohibits
  Blame unknown;  // characters that its Unicode does not assign
  for (std::size_t start = 0;;) {
    const std::size_t nul = password.find('\0', start);
    const auto piece = decode(password.substr(start, nul - start));
    if (!piece) return "La password contiene byte che non formano testo UTF-8: riscrivila.";
    const Prepared whole = saslprep(*piece);
    if (whole.rc != STRINGPREP_OK || whole.text != *piece) {
      found.changed = true;
      found.bidi = found.bidi || is_bidi_failure(whole.rc);
      blame(*piece, found);
    }
    blame_unassigned(*piece, unknown);
    if (nul == std::string::npos) break;
    found.changed = true;
    found.name(describe(0));
    start = nul + 1;
  }
  if (found.bidi)
    sentences.push_back(
        "La password unisce lettere scritte da destra a sinistra (come quelle ebraiche o "
        "arabe) ad altri caratteri in un modo che alcuni lettori PDF rifiutano: non mescolarle "
        "con lettere di altre scritture e falla iniziare e finire con una di esse.");
  if (found.changed && (!found.bidi || !found.named.empty()))
    sentences.push_back(characters_sentence(found));
  if (unknown.changed) sentences.push_back(unknown_sentence(unknown));

  if (sentences.empty()) return std::nullopt;
  return joined(sentences, " ");
}
