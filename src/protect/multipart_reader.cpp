#include "protect/multipart_reader.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace {

// Bounds on what a body can make the reader do; a browser's part headers
// take a few hundred bytes.
constexpr std::size_t kMaxHeaderBlock = 64 * 1024;
constexpr std::size_t kMaxPadding = 1024;
constexpr int kMaxParts = 100;

const char kTruncated[] = "Modulo non valido: il corpo finisce prima del separatore finale.";
const char kTooLong[] = "Modulo non valido: campo troppo lungo.";
const char kHeadersTooLong[] = "Modulo non valido: intestazioni di una parte troppo lunghe.";
const char kTooManyParts[] = "Modulo non valido: troppe parti.";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

MultipartReader::MultipartReader(std::string_view body, const std::string& boundary)
    : body_(body),
      delimiter_("\r\n--" + boundary),
      searcher_(delimiter_.begin(), delimiter_.end()) {}

bool MultipartReader::next_part(Poco::Net::MessageHeader& header) {
  if (content_pending_) scan_content();
  if (closed_) return false;
  if (++parts_ > kMaxParts) throw std::runtime_error(kTooManyParts);
  read_headers(header);
  content_pending_ = true;
  return true;
}

std::string_view MultipartReader::read_content(std::size_t limit) {
  if (!content_pending_) return {};
  const std::string_view content = scan_content();
  if (content.size() > limit) throw std::runtime_error(kTooLong);
  return content;
}

// Consumes content up to and including the delimiter line that ends it, and
// returns the content.
std::string_view MultipartReader::scan_content() {
  const std::size_t start = pos_;
  content_pending_ = false;
  // The first delimiter opens the body without a line break before it.
  const std::size_t dash_boundary = delimiter_.size() - 2;
  if (start == 0 && body_.substr(0, dash_boundary) == std::string_view(delimiter_).substr(2) &&
      ends_delimiter(dash_boundary))
    return {};
  for (std::size_t from = start;;) {
    const auto found = std::search(body_.begin() + from, body_.end(), searcher_);
    if (found == body_.end()) throw std::runtime_error(kTruncated);
    const auto at = static_cast<std::size_t>(found - body_.begin());
    if (ends_delimiter(at + delimiter_.size())) return body_.substr(start, at - start);
    from = at + 1;  // only looks like a delimiter: content
  }
}

// At a delimiter that ends before `after`: "--" after it closes the body,
// blanks and CRLF start the next part; anything else makes it content.
bool MultipartReader::ends_delimiter(std::size_t after) {
  const std::string_view rest = body_.substr(after);
  if (rest.size() < 2) throw std::runtime_error(kTruncated);
  if (rest.substr(0, 2) == "--") {
    closed_ = true;
    pos_ = after + 2;
    return true;
  }
  std::size_t blanks = 0;
  while (blanks < kMaxPadding && blanks < rest.size() && is_blank(rest[blanks])) ++blanks;
  if (rest.size() < blanks + 2) throw std::runtime_error(kTruncated);
  if (rest.substr(blanks, 2) != "\r\n") return false;
  pos_ = after + blanks + 2;
  return true;
}

void MultipartReader::read_headers(Poco::Net::MessageHeader& header) {
  const std::string_view rest = body_.substr(pos_);
  if (rest.substr(0, 2) == "\r\n") {  // a part without headers
    pos_ += 2;
    return;
  }
  const std::size_t end = rest.substr(0, kMaxHeaderBlock + 4).find("\r\n\r\n");
  if (end == std::string_view::npos)
    throw std::runtime_error(rest.size() > kMaxHeaderBlock ? kHeadersTooLong : kTruncated);
  std::istringstream block(std::string(rest.substr(0, end + 4)));
  header.read(block);
  pos_ += end + 4;
}
