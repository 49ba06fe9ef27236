// multipart_reader: reads a multipart/form-data body part by part, straight
// from the request's stream.
//
// The end of a part is found by searching the buffered body for the
// delimiter a block at a time. POCO's own reader passes every byte through
// two stream-buffer calls, a quarter of the whole time of protecting a
// 100 MB upload; its MessageHeader still reads each part's headers.
//
// One reader serves one body on one thread. A malformed body throws
// std::runtime_error with the text the reply shows; a malformed part header
// throws POCO's exception.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

#include <Poco/Net/MessageHeader.h>

class MultipartReader {
 public:
  // `boundary` is the boundary parameter of the body's Content-Type.
  MultipartReader(std::streambuf& body, const std::string& boundary);

  // Moves to the next part, skipping what is left of the current one, and
  // reads its headers into `header`; false after the closing delimiter.
  bool next_part(Poco::Net::MessageHeader& header);

  // Appends the current part's content to `out`; content longer than
  // `limit` throws.
  void read_content(std::string& out, std::size_t limit);

 private:
  void scan_content(std::string* out, std::size_t limit);
  bool ends_delimiter();
  void read_headers(Poco::Net::MessageHeader& header);
  void take(std::string* out, std::size_t end, std::size_t limit);
  bool available(std::size_t count);
  bool fill();
  std::string_view buffered() const;

  std::streambuf& body_;
  const std::string delimiter_;  // CRLF "--" boundary
  std::string buffer_;           // bytes of the body in [0, end_), unconsumed from pos_
  std::size_t end_;
  std::size_t pos_ = 0;
  bool content_pending_ = true;  // the preamble counts as content to skip
  bool closed_ = false;
  int parts_ = 0;
};
