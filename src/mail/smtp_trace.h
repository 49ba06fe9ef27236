// SmtpTrace: the server's reply lines of one SMTP session, as curl's
// protocol trace hands them over.
//
// curl reports neither whether a login took place nor the server's own
// words when a command is refused; both are read from here. Owned by one
// session, used on its thread only. Only server replies are kept: what the
// client sends (the AUTH exchange included) never enters the trace.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class SmtpTrace {
 public:
  // A chunk of incoming protocol text; may hold several CRLF-ended lines.
  void add_replies(std::string_view chunk);
  // Starts a new transfer: last_refusal looks at its replies only.
  void start_transfer();

  // The first line the server sent, the greeting ("" before any).
  std::string greeting() const;
  // Whether the server accepted a login (a 235 reply).
  bool authenticated() const;
  // The transfer's last refusal (a 4xx or 5xx line), else "". Replies after
  // it (such as curl's QUIT on the way out) do not hide it.
  std::string last_refusal() const;

 private:
  std::vector<std::string> lines_;
  std::size_t transfer_start_ = 0;
};
