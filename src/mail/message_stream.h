// message_stream: the bytes of a composed e-mail, made as they are read.
//
// The attachment is base64-encoded from the caller's buffer a line at a
// time, as the reader asks for bytes: a message of any size costs one line
// of memory beyond the e-mail itself. SMTP's reader (curl's read callback)
// takes it in pieces of its own choosing.
//
// One stream reads one e-mail on one thread; the e-mail, and the bytes its
// attachment views, must outlive the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mail/email.h"

class MessageStream {
 public:
  explicit MessageStream(const Email& email);

  // The whole message's length in bytes, known before anything is read.
  std::uint64_t size() const;

  // The bytes read so far.
  std::uint64_t sent() const { return sent_; }

  // Writes up to `length` next bytes of the message into `out`; the count
  // written, 0 once the whole message has been read.
  std::size_t read(char* out, std::size_t length);

 private:
  bool refill();
  std::string_view encode_line();

  enum class Next { head, attachment, tail, end };

  const Email& email_;
  Next next_ = Next::head;
  std::string_view pending_;  // bytes ready to be read
  std::size_t encoded_ = 0;   // of the attachment
  std::uint64_t sent_ = 0;
  char line_[78];  // 76 characters and CRLF (or the encoder's NUL)
};
