// The wording of a failure: the program's own failure type, and the text
// and reason that a reply gives for an exception of any library.
//
// Plain types and pure functions; safe on any thread.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

// A failure that the program words itself: what() is the text for the user,
// `reason` a name that the page words on its own (the JSON "reason": "memory",
// "busy", "message_too_large", "temporary", "encrypted_upload"), empty when
// the text alone tells it. The program's own failure types derive from it.
struct Failure : std::runtime_error {
  explicit Failure(const std::string& text, std::string reason = {})
      : std::runtime_error(text), reason(std::move(reason)) {}
  std::string reason;
};

// What a reply says of a failure; `reason` empty when there is none.
struct FailureWords {
  std::string text;
  std::string reason;
};

// The words of `failure` (never null), for a route's one catch (...) to pass
// std::current_exception(): a Failure's text and reason; for a failed
// allocation kNotEnoughMemoryText and "memory"; for any other exception its
// failure_text; for something that is no std::exception, no text at all.
FailureWords failure_words(const std::exception_ptr& failure);

// The exception's own message: what() for most, displayText() for a POCO
// exception, whose what() holds only the exception's class name.
std::string failure_text(const std::exception& failure);
