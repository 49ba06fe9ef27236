#include "protect/multipart_reader.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Bounds on what a body can make the reader hold or do; a browser's part
// headers take a few hundred bytes.
constexpr std::size_t kMaxHeaderBlock = 64 * 1024;
constexpr std::size_t kMaxPadding = 1024;
constexpr int kMaxParts = 100;

const char kTruncated[] = "Modulo non valido: il corpo finisce prima del separatore finale.";
const char kTooLong[] = "Modulo non valido: campo troppo lungo.";
const char kHeadersTooLong[] = "Modulo non valido: intestazioni di una parte troppo lunghe.";
const char kTooManyParts[] = "Modulo non valido: troppe parti.";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

MultipartReader::MultipartReader(std::streambuf& body, const std::string& boundary)
    : body_(body),
      delimiter_("\r\n--" + boundary),
      // The first delimiter opens the body without a line break before it;
      // starting from one finds it like every other.
      buffer_("\r\n"),
      end_(buffer_.size()) {}

bool MultipartReader::next_part(Poco::Net::MessageHeader& header) {
  if (content_pending_) scan_content(nullptr, 0);
  if (closed_) return false;
  if (++parts_ > kMaxParts) throw std::runtime_error(kTooManyParts);
  read_headers(header);
  content_pending_ = true;
  return true;
}

void MultipartReader::read_content(std::string& out, std::size_t limit) {
  if (content_pending_) scan_content(&out, limit);
}

// Consumes content up to and including the delimiter line that ends it,
// appending the content to `out` unless it is null.
void MultipartReader::scan_content(std::string* out, std::size_t limit) {
  // A delimiter may begin in the last bytes of the buffer and end in bytes
  // still to come: those stay until the next read.
  const std::size_t keep = delimiter_.size() - 1;
  for (;;) {
    const std::size_t found = buffered().find(delimiter_, pos_);
    if (found != std::string_view::npos) {
      take(out, found, limit);
      if (ends_delimiter()) break;
      take(out, pos_ + 1, limit);  // only looks like a delimiter: content
      continue;
    }
    if (end_ - pos_ > keep) take(out, end_ - keep, limit);
    if (!fill()) throw std::runtime_error(kTruncated);
  }
  content_pending_ = false;
}

// At a delimiter: "--" after it closes the body, blanks and CRLF start the
// next part; anything else makes it part of the content.
bool MultipartReader::ends_delimiter() {
  std::size_t at = delimiter_.size();
  if (!available(at + 2)) throw std::runtime_error(kTruncated);
  if (buffer_.compare(pos_ + at, 2, "--") == 0) {
    closed_ = true;
    pos_ += at + 2;
    return true;
  }
  while (at < delimiter_.size() + kMaxPadding && available(at + 1) &&
         is_blank(buffer_[pos_ + at]))
    ++at;
  if (!available(at + 2)) throw std::runtime_error(kTruncated);
  if (buffer_.compare(pos_ + at, 2, "\r\n") != 0) return false;
  pos_ += at + 2;
  return true;
}

void MultipartReader::read_headers(Poco::Net::MessageHeader& header) {
  for (;;) {
    const std::string_view rest = buffered().substr(pos_);
    if (rest.substr(0, 2) == "\r\n") {  // a part without headers
      pos_ += 2;
      return;
    }
    const std::size_t end = rest.find("\r\n\r\n");
    if (end != std::string_view::npos) {
      std::istringstream block(std::string(rest.substr(0, end + 4)));
      header.read(block);
      pos_ += end + 4;
      return;
    }
    if (rest.size() > kMaxHeaderBlock) throw std::runtime_error(kHeadersTooLong);
    if (!fill()) throw std::runtime_error(kTruncated);
  }
}

// Consumes the buffer up to `end`, appending it to `out` unless null.
void MultipartReader::take(std::string* out, std::size_t end, std::size_t limit) {
  if (out) {
    if (end - pos_ > limit - out->size()) throw std::runtime_error(kTooLong);
    out->append(buffer_, pos_, end - pos_);
  }
  pos_ = end;
}

// Whether `count` unconsumed bytes are buffered, reading more as needed.
bool MultipartReader::available(std::size_t count) {
  while (end_ - pos_ < count)
    if (!fill()) return false;
  return true;
}

std::string_view MultipartReader::buffered() const {
  return std::string_view(buffer_.data(), end_);
}

// Moves the unconsumed bytes to the front and reads more behind them, as
// much as there is room for; false at the end of the body. The buffer
// keeps at least a chunk of room, so it grows only while a part's headers
// need it, and is never cleared anew for a body that comes in small pieces.
bool MultipartReader::fill() {
  std::copy(buffer_.begin() + pos_, buffer_.begin() + end_, buffer_.begin());
  end_ -= pos_;
  pos_ = 0;
  if (buffer_.size() - end_ < kChunk) buffer_.resize(end_ + kChunk);
  const std::streamsize got =
      body_.sgetn(&buffer_[end_], static_cast<std::streamsize>(buffer_.size() - end_));
  if (got <= 0) return false;
  end_ += static_cast<std::size_t>(got);
  return true;
}
