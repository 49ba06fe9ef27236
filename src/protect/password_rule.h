// password_rule: which opening passwords the program accepts.
//
// PDF readers turn the password of an AES-256 file into its key in three
// ways: its UTF-8 as typed, cut at 127 bytes; SASLprep (RFC 4013) first,
// then the same cut; or its whole UTF-8, never cut. A password opens the
// file in every reader only where the three agree, so a password is
// accepted only when its UTF-8 is at most 127 bytes and SASLprep, as for a
// stored string, leaves it unchanged and prohibits nothing in it. That
// refuses too the code points that SASLprep's Unicode (3.2) does not
// assign, such as emoji, "₹" or "ẞ": some readers cannot open a file whose
// password holds one. It also keeps out NUL, which ends a password for
// readers and libraries that take C strings, and every control character.
//
// Pure functions; safe on any thread (libidn's stringprep keeps no state).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The longest password, in bytes of its UTF-8, that every reader takes whole.
constexpr std::size_t kMaxPasswordBytes = 127;

// Nothing when `password`, UTF-8, keeps the rule; otherwise the Italian
// text that tells the user what to change in it (its length, the
// characters that some readers transform or do not know, named where one
// character can be blamed).
std::optional<std::string> password_refusal(const std::string& password);
