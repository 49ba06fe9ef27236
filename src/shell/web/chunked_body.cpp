#include "shell/web/chunked_body.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "shell/os/deadline_socket.h"

namespace {

// Chunks of kChunk bytes: far fewer sends than the maker's writes (qpdf's
// encryption hands over 16 bytes at a time), and one buffer, filled again
// and again, whose pages stay the process's.
constexpr std::size_t kChunk = 1024 * 1024;
// Eight hexadecimal digits, leading zeros as HTTP allows them, and CRLF: the
// size line is written into the room left for it before the chunk's bytes,
// so that a chunk goes in one send.
constexpr std::size_t kSizeLine = 10;

class ChunkedSink : public ByteSink {
 public:
  ChunkedSink(Poco::Net::StreamSocket& socket, Poco::Timespan stall)
      : socket_(socket), stall_(stall) {
    chunk_.reserve(kSizeLine + kChunk + 2);
    chunk_.assign(kSizeLine, '0');
  }

  void write(const char* data, std::size_t size) override {
    while (size > 0) {
      const std::size_t piece = std::min(size, kSizeLine + kChunk - chunk_.size());
      chunk_.append(data, piece);
      data += piece;
      size -= piece;
      if (chunk_.size() == kSizeLine + kChunk) send_chunk();
    }
  }

  // Sends what was written since the last chunk, if anything.
  void send_chunk() {
    const std::size_t size = chunk_.size() - kSizeLine;
    if (size == 0) return;
    char line[32];
    std::snprintf(line, sizeof line, "%08x\r\n", static_cast<unsigned>(size));
    chunk_.replace(0, kSizeLine, line, kSizeLine);
    chunk_ += "\r\n";
    send_with_progress(socket_, chunk_.data(), chunk_.size(), stall_);
    chunk_.resize(kSizeLine);
  }

 private:
  Poco::Net::StreamSocket& socket_;
  const Poco::Timespan stall_;
  std::string chunk_;  // room for the size line, then the chunk's bytes
};

}  // namespace

bool send_chunked(Poco::Net::StreamSocket& socket, const std::function<void(ByteSink&)>& make,
                  Poco::Timespan stall) {
  try {
    ChunkedSink sink(socket, stall);
    make(sink);
    sink.send_chunk();
    static const char kLast[] = "0\r\n\r\n";
    send_with_progress(socket, kLast, sizeof kLast - 1, stall);
    return true;
  } catch (...) {
    // The maker's failure or the connection's: either way the body stays
    // without its last chunk, and there is no one left to tell.
    return false;
  }
}
