#include "protect/download_reply.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The characters RFC 5987 lets stand unencoded in an extended value.
bool is_attr_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("!#$&+-.^_`|~", c) != nullptr);
}

// `text` with every byte that `keep` refuses written as %XX.
template <typename Keep>
std::string percent_escaped(const std::string& text, Keep keep) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out += ch;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    }
  }
  return out;
}

std::string percent_encoded(const std::string& text) { return percent_escaped(text, is_attr_char); }

// As encodeURIComponent writes it, so that decodeURIComponent reads it
// back: all but the unreserved characters of RFC 3986 percent-encoded.
std::string uri_component(const std::string& text) {
  return percent_escaped(text, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
  });
}

// Printable ASCII only, one "_" for each other character (a UTF-8 sequence
// counts once) and for the quote and backslash a quoted-string cannot hold.
std::string ascii_fallback(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte of a UTF-8 sequence
    out += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') ? ch : '_';
  }
  return out;
}

}  // namespace

std::string attachment_disposition(const std::string& filename) {
  return "attachment; filename=\"" + ascii_fallback(filename) + "\"; filename*=UTF-8''" +
         percent_encoded(filename);
}

Reply pdf_download(std::string pdf, const std::string& filename) {
  Reply reply;
  reply.content_type = "application/pdf";
  reply.set_header("Content-Disposition", attachment_disposition(filename));
  reply.body = std::move(pdf);
  return reply;
}

void add_mail_headers(Reply& reply, const MailReceipt& receipt) {
  for (const auto& [header, addresses] : {std::pair{"X-Mail-Sent-To", &receipt.pdf_recipients},
                                          std::pair{"X-Mail-Refused", &receipt.refused}}) {
    std::string list;
    for (const std::string& address : *addresses)
      list += (list.empty() ? "" : ",") + uri_component(address);
    if (!list.empty()) reply.set_header(header, list);
  }
  if (receipt.size_limit)
    reply.set_header("X-Mail-Size-Limit", std::to_string(*receipt.size_limit));
  // Printable ASCII as composed (see Email::message_id): safe as it stands.
  if (!receipt.pdf_message_id.empty())
    reply.set_header("X-Mail-Message-Id", receipt.pdf_message_id);
  if (!receipt.password_message_id.empty())
    reply.set_header("X-Password-Mail-Message-Id", receipt.password_message_id);
}
