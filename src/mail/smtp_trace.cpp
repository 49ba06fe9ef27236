#include "mail/smtp_trace.h"

namespace {

bool starts_with(const std::string& line, std::string_view prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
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

void SmtpTrace::start_transfer() { transfer_start_ = lines_.size(); }

std::string SmtpTrace::last_refusal() const {
  for (std::size_t i = lines_.size(); i > transfer_start_; --i) {
    const std::string& line = lines_[i - 1];
    if (line[0] == '4' || line[0] == '5') return line;
  }
  return "";
}
