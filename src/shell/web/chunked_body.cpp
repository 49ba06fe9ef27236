#include "shell/web/chunked_body.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "shell/os/deadline_socket.h"

namespace {

// Chunks of kChunk bytes: far fewer sends than the maker's writes. The
// first chunk, which goes with the head, holds up to kFirst.
constexpr std::size_t kChunk = 1024 * 1024;
constexpr std::size_t kFirst = 8 * 1024 * 1024;
// The buffers that go round, the first chunk's among them: one being
// written while the others wait to be sent or are being sent. Their pages
// stay the process's.
constexpr std::size_t kBuffers = 4;
// Eight hexadecimal digits, leading zeros as HTTP allows them, and CRLF: the
// size line is written into the room left for it before the chunk's bytes,
// so that a chunk goes in one send.
constexpr std::size_t kSizeLine = 10;
const char kLastChunk[] = "0\r\n\r\n";

// Frames the bytes after `prefix` in `chunk` as one chunk: its size line in
// the kSizeLine bytes before them, CRLF after them. No bytes, no chunk: a
// chunk of nothing would end the body.
void frame(std::string& chunk, std::size_t prefix) {
  const std::size_t size = chunk.size() - prefix;
  if (size == 0) {
    chunk.resize(prefix - kSizeLine);
    return;
  }
  char line[32];
  std::snprintf(line, sizeof line, "%08x\r\n", static_cast<unsigned>(size));
  chunk.replace(prefix - kSizeLine, kSizeLine, line, kSizeLine);
  chunk += "\r\n";
}

// The thread that sends the chunks, from the head and first chunk on, while
// the maker writes the next ones: the writing of a large body never waits
// for the system's copying of what went before it. The maker hands over
// whole chunks (put) and takes buffers for the next (take); a failed send
// stops the sending, and the maker's next take throws.
class Sender {
 public:
  Sender(Poco::Net::StreamSocket& socket, Poco::Timespan stall, std::string first)
      : socket_(socket), stall_(stall) {
    queue_.push_back(std::move(first));
    thread_ = std::thread([this] { run(); });
  }

  ~Sender() { end(false); }

  // A buffer for the next chunk, empty; waits while every buffer is out.
  std::string take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || !spare_.empty() || buffers_ < kBuffers; });
    if (failed_) throw std::runtime_error("Invio della risposta interrotto.");
    if (spare_.empty()) {
      ++buffers_;
      std::string buffer;
      buffer.reserve(kSizeLine + kChunk + 2);
      return buffer;
    }
    std::string buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
  }

  void put(std::string chunk) {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(chunk));
    changed_.notify_all();
  }

  // No more chunks: those handed over go, and with `made` the last chunk
  // after them. Returns whether everything went.
  bool end(bool made) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!ended_) {
        ended_ = true;
        made_ = made;
        changed_.notify_all();
      }
    }
    if (thread_.joinable()) thread_.join();
    return made_ && !failed_;
  }

 private:
  void run() {
    try {
      for (;;) {
        std::string chunk;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [this] { return ended_ || !queue_.empty(); });
          if (queue_.empty()) break;
          chunk = std::move(queue_.front());
          queue_.pop_front();
        }
        send_with_progress(socket_, chunk.data(), chunk.size(), stall_);
        chunk.clear();
        const std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(chunk));
        changed_.notify_all();
      }
      if (made_) send_with_progress(socket_, kLastChunk, sizeof kLastChunk - 1, stall_);
    } catch (...) {
      // The connection failed or stalled: the body stays incomplete.
      const std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
      changed_.notify_all();
    }
  }

  Poco::Net::StreamSocket& socket_;
  const Poco::Timespan stall_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a chunk to send, a spare buffer, the end, a failure
  std::deque<std::string> queue_;
  std::vector<std::string> spare_;
  std::size_t buffers_ = 1;  // those made, the maker's first included
  bool ended_ = false;
  bool made_ = false;
  bool failed_ = false;
  std::thread thread_;  // last: it ends before the members it uses
};

// The maker's sink. It holds the head and the first chunk until kFirst
// bytes are made; a body that ends before goes whole, in one send, from the
// thread that made it.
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
      const std::size_t room = (sender_ ? kChunk : kFirst) - (chunk_.size() - prefix_);
      const std::size_t piece = std::min(size, room);
      chunk_.append(data, piece);
      data += piece;
      size -= piece;
      if (piece == room) hand_over();
    }
  }

  // The maker is done; returns whether the whole body went.
  bool finish() {
    frame(chunk_, prefix_);
    if (sender_) {
      if (!chunk_.empty()) sender_->put(std::move(chunk_));
      return sender_->end(true);
    }
    chunk_ += kLastChunk;
    sent_ = true;
    send_with_progress(socket_, chunk_.data(), chunk_.size(), stall_);
    return true;
  }

  // Whether anything may have reached the client.
  bool started() const { return sent_ || sender_ != nullptr; }

 private:
  // A whole chunk: the first starts the sending, the next ones join it.
  void hand_over() {
    frame(chunk_, prefix_);
    if (sender_) sender_->put(std::move(chunk_));
    else sender_ = std::make_unique<Sender>(socket_, stall_, std::move(chunk_));
    chunk_ = sender_->take();
    chunk_.assign(kSizeLine, '0');
    prefix_ = kSizeLine;
  }

  Poco::Net::StreamSocket& socket_;
  const Poco::Timespan stall_;
  std::size_t prefix_;  // what precedes the chunk's bytes: the head, if due, and the size line
  std::string chunk_;
  bool sent_ = false;
  std::unique_ptr<Sender> sender_;  // once the first chunk is whole
};

}  // namespace

bool send_chunked(Poco::Net::StreamSocket& socket, const std::string& head,
                  const std::function<void(ByteSink&)>& make, Poco::Timespan stall) {
  ChunkedSink sink(socket, head, stall);
  try {
    make(sink);
    return sink.finish();
  } catch (...) {
    if (!sink.started()) throw;
    // The maker's failure or the connection's: either way the body stays
    // without its last chunk (the sender, if any, sends what it was handed
    // and ends with the sink), and there is no one left to tell.
    return false;
  }
}
