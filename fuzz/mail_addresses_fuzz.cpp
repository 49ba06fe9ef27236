// Fuzz target: composing both e-mails from any header texts, with the
// address lists of From, To and Cc turned into the SMTP envelope.
//
// Input layout: up to five texts separated by NUL bytes: subject, From, To,
// Cc (absent when the fourth text is missing) and body. Composing either
// gives an e-mail or refuses with std::invalid_argument or
// std::runtime_error. A refused line break never reaches a message, and no
// envelope address holds a line break, which would let a text add SMTP
// commands of its own; the Message-ID, which also goes into a header of the
// program's reply, is printable ASCII.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "check.h"
#include "mail/mime_message.h"

namespace {

std::vector<std::string> split_on_nul(const std::string& input, std::size_t most) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() + 1 < most) {
    const std::size_t nul = input.find('\0', start);
    if (nul == std::string::npos) break;
    parts.push_back(input.substr(start, nul - start));
    start = nul + 1;
  }
  parts.push_back(input.substr(start));
  return parts;
}

bool has_line_break(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

bool headers_have_line_break(const MailHeaders& headers) {
  return has_line_break(headers.subject) || has_line_break(headers.from) ||
         has_line_break(headers.to) || (headers.cc && has_line_break(*headers.cc));
}

void check_envelope(const Email& email) {
  FUZZ_CHECK(email.sender.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  for (const std::string& recipient : email.recipients)
    FUZZ_CHECK(recipient.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  FUZZ_CHECK(!email.message_id.empty());
  for (const char c : email.message_id) FUZZ_CHECK(c > ' ' && c <= '~');
}

template <class Compose>
void compose_checked(const MailHeaders& headers, Compose compose) {
  try {
    check_envelope(compose());
    FUZZ_CHECK(!headers_have_line_break(headers));
  } catch (const std::invalid_argument&) {
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts =
      split_on_nul(std::string(reinterpret_cast<const char*>(data), size), 5);
  parts.resize(5);
  MailHeaders headers{parts[0], parts[1], parts[2], std::nullopt};
  if (std::count(data, data + size, 0) >= 3) headers.cc = parts[3];
  const std::string& body = parts[4];

  compose_checked(headers, [&] {
    return compose_pdf_email(headers, body, "%PDF-1.4\n%%EOF\n", "documento_protetto.pdf");
  });
  compose_checked(headers, [&] { return compose_text_email(headers, body); });
  return 0;
}
