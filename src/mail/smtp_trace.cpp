#include "mail/smtp_trace.h"

#include <cctype>

namespace {

bool starts_with(const std::string& line, std::string_view prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

// An EHLO line such as "250-AUTH PLAIN LOGIN" or "250 AUTH=LOGIN".
bool is_auth_capability(const std::string& line) {
  if (line.size() < 8 || !starts_with(line, "250")) return false;
  std::string keyword = line.substr(4, 4);
  for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return keyword == "AUTH" && (line.size() == 8 || line[8] == ' ' || line[8] == '=');
}

}  // namespace

void SmtpTrace::add_replies(std::string_view chunk) {
  while (!chunk.empty()) {
    const std::size_t end = chunk.find('\n');
    std::string_view line = chunk.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines_.emplace_back(line);
    if (end == std::string_view::npos) break;
    chunk.remove_prefix(end + 1);
  }
}

std::string SmtpTrace::greeting() const { return lines_.empty() ? "" : lines_.front(); }

bool SmtpTrace::authenticated() const {
  for (const std::string& line : lines_)
    if (starts_with(line, "235")) return true;
  return false;
}

bool SmtpTrace::offers_auth_over_tls() const {
  // The second 220 is the server's go-ahead for STARTTLS; the first is the
  // greeting. What was announced before TLS does not count.
  std::size_t i = 1;
  while (i < lines_.size() && !starts_with(lines_[i], "220")) ++i;
  for (++i; i < lines_.size(); ++i)
    if (is_auth_capability(lines_[i])) return true;
  return false;
}

void SmtpTrace::start_transfer() { transfer_start_ = lines_.size(); }

std::string SmtpTrace::last_refusal() const {
  for (std::size_t i = lines_.size(); i > transfer_start_; --i) {
    const std::string& line = lines_[i - 1];
    if (line[0] == '4' || line[0] == '5') return line;
  }
  return "";
}
