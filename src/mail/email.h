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
  // The value of its Message-ID header, angle brackets included: printable
  // ASCII only, so that it can also go into a header of the program's reply.
  std::string message_id;
};
