#include "mail/message_stream.h"

#include <algorithm>
#include <cstring>

#include <openssl/evp.h>

namespace {

// 57 bytes make the 76 characters that RFC 2045 allows on a line.
constexpr std::size_t kLineBytes = 57;

std::uint64_t encoded_size(std::uint64_t bytes) {
  if (bytes == 0) return 0;
  const std::uint64_t lines = (bytes + kLineBytes - 1) / kLineBytes;
  return (bytes + 2) / 3 * 4 + 2 * (lines - 1);
}

}  // namespace

MessageStream::MessageStream(const Email& email) : email_(email) {}

std::uint64_t MessageStream::size() const {
  return email_.head.size() + encoded_size(email_.attachment.size()) + email_.tail.size();
}

std::size_t MessageStream::read(char* out, std::size_t length) {
  std::size_t done = 0;
  while (done < length && refill()) {
    const std::size_t n = std::min(length - done, pending_.size());
    std::memcpy(out + done, pending_.data(), n);
    pending_.remove_prefix(n);
    done += n;
  }
  sent_ += done;
  return done;
}

// Makes `pending_` hold the next bytes; false at the end of the message.
bool MessageStream::refill() {
  while (pending_.empty()) {
    switch (next_) {
      case Next::head:
        pending_ = email_.head;
        next_ = Next::attachment;
        break;
      case Next::attachment:
        if (encoded_ < email_.attachment.size()) pending_ = encode_line();
        else next_ = Next::tail;
        break;
      case Next::tail:
        pending_ = email_.tail;
        next_ = Next::end;
        break;
      case Next::end: return false;
    }
  }
  return true;
}

// The next line of the attachment's base64, with its CRLF unless it is the
// last: the tail begins with the line end that closes the part.
std::string_view MessageStream::encode_line() {
  const std::string_view input = email_.attachment.substr(encoded_, kLineBytes);
  encoded_ += input.size();
  // Standard base64 with its padding, and a NUL after it that the CRLF or
  // the end of the view leaves out.
  char* at = line_ + EVP_EncodeBlock(reinterpret_cast<unsigned char*>(line_),
                                     reinterpret_cast<const unsigned char*>(input.data()),
                                     static_cast<int>(input.size()));
  if (encoded_ < email_.attachment.size()) {
    *at++ = '\r';
    *at++ = '\n';
  }
  return {line_, static_cast<std::size_t>(at - line_)};
}
