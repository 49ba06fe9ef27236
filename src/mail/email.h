// Email: one composed e-mail, ready for an SMTP session.
//
// A plain value owned by the request that composed it.
#pragma once

#include <string>
#include <vector>

struct Email {
  std::string sender;                   // MAIL FROM: the address in From
  std::vector<std::string> recipients;  // RCPT TO: the addresses in To and Cc
  std::string message;                  // the whole message, CRLF line ends
};
