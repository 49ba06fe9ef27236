#include "shell/web/chunked_body.h"

#include <algorithm>
#include <cstdio>

#include "shell/os/deadline_socket.h"

namespace {

// Chunks of kChunk bytes: far fewer sends than the maker's writes (qpdf's
// encryption hands over 16 bytes at a time), and one buffer, filled again
// and again, whose pages stay the process's. The first chunk, which goes
// with the head, holds up to kFirst.
constexpr std::size_t kChunk = 1024 * 1024;
constexpr std::size_t kFirst = 8 * 1024 * 1024;
// Eight hexadecimal digits, leading zeros as HTTP allows them, and CRLF: the
// size line is written into the room left for it before the chunk's bytes,
// so that a chunk goes in one send.
constexpr std::size_t kSizeLine = 10;
const char kLastChunk[] = "0\r\n\r\n";

class ChunkedSink : public ByteSink {
 public:
  ChunkedSink(Poco::Net::StreamSocket& socket, const std::string& head, Poco::Timespan stall)
      : socket_(socket), stall_(stall), prefix_(head.size() + kSizeLine) {
    chunk_.reserve(prefix_ + kFirst + 2 + sizeof kLastChunk);
    chunk_ = head;
    chunk_.append(kSizeLine, '0');
  }

  void write(const char* data, std::size_t size) override {
    while (size > 0) {
      const std::size_t room = (started_ ? kChunk : kFirst) - (chunk_.size() - prefix_);
      const std::size_t piece = std::min(size, room);
      chunk_.append(data, piece);
      data += piece;
      size -= piece;
      if (piece == room) send_chunk(false);
    }
  }

  // Sends what was written since the last chunk (the head before it, if it
  // has not gone), and with `last` the last chunk after it.
  void send_chunk(bool last) {
    const std::size_t size = chunk_.size() - prefix_;
    if (size > 0) {
      char line[32];
      std::snprintf(line, sizeof line, "%08x\r\n", static_cast<unsigned>(size));
      chunk_.replace(prefix_ - kSizeLine, kSizeLine, line, kSizeLine);
      chunk_ += "\r\n";
    } else {
      chunk_.resize(prefix_ - kSizeLine);  // a chunk of nothing would end the body
    }
    if (last) chunk_ += kLastChunk;
    started_ = true;
    if (!chunk_.empty()) send_with_progress(socket_, chunk_.data(), chunk_.size(), stall_);
    prefix_ = kSizeLine;
    chunk_.assign(kSizeLine, '0');
  }

  bool started() const { return started_; }

 private:
  Poco::Net::StreamSocket& socket_;
  const Poco::Timespan stall_;
  std::size_t prefix_;    // what precedes the chunk's bytes: the head, if due, and the size line
  bool started_ = false;  // something was handed to the connection
  std::string chunk_;
};

}  // namespace

bool send_chunked(Poco::Net::StreamSocket& socket, const std::string& head,
                  const std::function<void(ByteSink&)>& make, Poco::Timespan stall) {
  ChunkedSink sink(socket, head, stall);
  try {
    make(sink);
    sink.send_chunk(true);
    return true;
  } catch (...) {
    if (!sink.started()) throw;
    // The maker's failure or the connection's: either way the body stays
    // without its last chunk, and there is no one left to tell.
    return false;
  }
}
