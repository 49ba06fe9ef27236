// The mail step of a protect request: the protected PDF by e-mail and,
// when the settings (or the request) ask for it, the password e-mail, over
// one SMTP session.
//
// Runs on the thread of its protect request; reads the settings afresh and
// shares nothing with other requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What one request asks in place of the stored settings of the same names,
// for that request only (a page that writes each person's own texts); what
// is absent leaves the stored setting as it is. Never stored.
struct MailOverrides {
  std::optional<std::string> email_subject;
  std::optional<std::string> email_body;
  std::optional<std::string> password_subject;
  std::optional<std::string> password_body;  // "{password}" in it works as in the setting
  std::optional<bool> send_password_email;
};

// What the page is told of the mail step; filled in as the step goes, so
// that it also tells, after a failure, whether the PDF e-mail had gone.
struct MailReceipt {
  // The server accepted the PDF e-mail (for one recipient at least).
  bool pdf_sent = false;
  // The addresses it accepted the PDF e-mail for, To and Cc, in the order
  // of the envelope: when every To address was refused, only the Cc has it.
  std::vector<std::string> pdf_recipients;
  // Recipients the server refused while it accepted others, in the order
  // of the envelope, each once over both e-mails.
  std::vector<std::string> refused;
  // The message size limit in bytes that the server announced, if any.
  std::optional<std::uint64_t> size_limit;
  // The Message-ID of each e-mail that the server accepted ("<...@...>",
  // printable ASCII), empty for one that did not go.
  std::string pdf_message_id;
  std::string password_message_id;
};

// Throws the first failure with its own text (MessageTooLarge for a message
// too large for the server, TemporaryRefusal for a refusal for now), after
// closing the session if one is open; what was sent before stays sent, and
// `receipt` says what that was. Nothing is retried.
void send_pdf_email(const std::string& pdf, const std::string& encrypted_filename,
                    const std::string& recipient, const std::string& password,
                    const MailOverrides& overrides, MailReceipt& receipt);
