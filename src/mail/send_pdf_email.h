// The mail step of a protect request: the protected PDF by e-mail and,
// when the settings ask for it, the password e-mail, over one SMTP session.
//
// Runs on the thread of its protect request; reads the settings afresh and
// shares nothing with other requests.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What the page is told of a mail step that went out.
struct MailReceipt {
  // Recipients the server refused while it accepted others, in the order
  // of the envelope, each once over both e-mails.
  std::vector<std::string> refused;
  // The message size limit in bytes that the server announced, if any.
  std::optional<std::uint64_t> size_limit;
};

// The PDF e-mail was accepted; then the password e-mail failed. what() is
// that failure's own text.
class PasswordMailFailed : public std::runtime_error {
 public:
  PasswordMailFailed(const std::string& text, bool message_too_large)
      : std::runtime_error(text), message_too_large(message_too_large) {}
  const bool message_too_large;
};

// Throws the first failure with its own text, after closing the session if
// one is open; what was sent before stays sent. Nothing is retried.
MailReceipt send_pdf_email(const std::string& pdf, const std::string& encrypted_filename,
                           const std::string& recipient, const std::string& password);
