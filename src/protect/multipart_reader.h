// multipart_reader: reads a multipart/form-data body part by part, in place.
//
// The body is already in memory, whole; each part's content is handed out
// as a view into it, so even a large upload is never copied. The end of a
// part is found with a Boyer-Moore-Horspool search for the delimiter, which
// looks at a small share of the content's bytes. POCO's MessageHeader reads
// each part's headers.
//
// One reader serves one body on one thread; the body must outlive the views
// it hands out. A malformed body throws std::runtime_error with the text the
// reply shows; a malformed part header throws POCO's exception.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <Poco/Net/MessageHeader.h>

class MultipartReader {
 public:
  // `boundary` is the boundary parameter of the body's Content-Type.
  MultipartReader(std::string_view body, const std::string& boundary);

  // Moves to the next part, skipping what is left of the current one, and
  // reads its headers into `header`; false after the closing delimiter.
  bool next_part(Poco::Net::MessageHeader& header);

  // The current part's content; content longer than `limit` throws.
  std::string_view read_content(std::size_t limit);

 private:
  std::string_view scan_content();
  bool ends_delimiter(std::size_t after);
  void read_headers(Poco::Net::MessageHeader& header);

  const std::string_view body_;
  const std::string delimiter_;  // CRLF "--" boundary
  const std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
  std::size_t pos_ = 0;          // the next unread byte of the body
  bool content_pending_ = true;  // the preamble counts as content to skip
  bool closed_ = false;
  int parts_ = 0;
};
