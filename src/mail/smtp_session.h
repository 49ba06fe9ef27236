// SmtpSession: one encrypted, authenticated SMTP session, through libcurl.
//
// Opened by open_smtp_session, used and closed on the thread that opened it;
// never kept, pooled or shared between requests. All e-mails of a session go
// over its one connection: once it is open, no further connection is made,
// so nothing can go out in a second session without TLS or login.
// Every failure throws std::runtime_error with the client's own text (for a
// certificate that the verification refused, its reason in OpenSSL's words)
// and, where the server gave one, its refusal line; a message too large for
// the server throws MessageTooLarge, and a refusal for now TemporaryRefusal.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mail/email.h"
#include "shell/web/failure_text.h"

// The server's SIZE limit leaves no room for the message and the headers
// that the server adds to it (nothing was sent), or the server refused the
// message for its size (552, 5.3.4). Its reason is "message_too_large":
// sending it again cannot help.
struct MessageTooLarge : Failure {
  explicit MessageTooLarge(const std::string& text) : Failure(text, "message_too_large") {}
};

// The reply that ended the exchange was a 4xx one, a refusal for now (RFC
// 5321, 4.2.1), such as a busy or throttling server's "421 4.7.0 Try again
// later": the same e-mail may pass when tried again later, which its reason,
// "temporary", tells the page.
struct TemporaryRefusal : Failure {
  explicit TemporaryRefusal(const std::string& text) : Failure(text, "temporary") {}
};

class SmtpSession {
 public:
  struct Connection;

  explicit SmtpSession(std::unique_ptr<Connection> connection);
  ~SmtpSession();  // closes, when close() has not
  SmtpSession(const SmtpSession&) = delete;
  SmtpSession& operator=(const SmtpSession&) = delete;

  // MAIL FROM the sender with the message's SIZE, RCPT TO each recipient
  // (at least one), DATA the message. Counts as sent when the server
  // accepted at least one recipient; returns those it refused, in order.
  // A message above the server's SIZE limit, or less than 4 KB below it,
  // is refused before MAIL FROM.
  std::vector<std::string> send(const Email& email);

  // The message size limit in bytes that the server announced in EHLO
  // (after TLS); none when it announced none.
  std::optional<std::uint64_t> size_limit() const;

  // QUIT, then the connection is closed. A failure here is not reported:
  // what was sent has been accepted already.
  void close();

 private:
  std::unique_ptr<Connection> connection_;
};

// Connects to `server` at `port`, reads the greeting (220), EHLO, STARTTLS
// with the server's certificate and host name verified against the system's
// trust store (trust_store.h), EHLO again, AUTH with `user` and `password`.
// On port 465 the TLS handshake, with the same verification, comes first
// instead, and the session goes on from the greeting without STARTTLS.
// Without a server it fails before any connection; a failure after
// connecting closes first.
std::unique_ptr<SmtpSession> open_smtp_session(const std::string& server, std::int64_t port,
                                               const std::string& user,
                                               const std::string& password);
