// send_chunked over a real loopback connection: what the client receives,
// the head and then the body decoded as HTTP chunks, for bodies made whole,
// failing before anything went and halfway, and sent to a client that stops
// reading.
#include "shell/web/chunked_body.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include "shell/os/deadline_socket.h"

namespace {

// A connected pair on 127.0.0.1: the accepted end is the service's kind.
struct Connection {
  Connection() {
    listener.bind(Poco::Net::SocketAddress("127.0.0.1", 0), true, false);
    listener.listen(1);
    client.connect(listener.address());
    server = listener.acceptConnection();
  }
  DeadlineServerSocket listener;
  Poco::Net::StreamSocket client;
  Poco::Net::StreamSocket server;
};

// Everything the client gets until the server's end closes.
std::string read_all(Poco::Net::StreamSocket& socket) {
  std::string all;
  std::vector<char> buffer(1 << 20);
  for (int got; (got = socket.receiveBytes(buffer.data(), static_cast<int>(buffer.size()))) > 0;)
    all.append(buffer.data(), static_cast<std::size_t>(got));
  return all;
}

const std::string kHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

struct Decoded {
  bool head = false;  // the wire began with the head
  std::string body;
  bool complete = false;  // the last chunk came, and nothing after it
  std::size_t first = 0;  // the first chunk's size
  std::size_t largest_after_first = 0;
};

Decoded decode(const std::string& wire) {
  Decoded decoded;
  decoded.head = wire.compare(0, kHead.size(), kHead) == 0;
  if (!decoded.head) return decoded;
  std::size_t at = kHead.size();
  for (;;) {
    const std::size_t line_end = wire.find("\r\n", at);
    if (line_end == std::string::npos) return decoded;
    const std::size_t size = std::strtoull(wire.substr(at, line_end - at).c_str(), nullptr, 16);
    at = line_end + 2;
    if (size == 0) {
      decoded.complete = wire.compare(at, std::string::npos, "\r\n") == 0;
      return decoded;
    }
    if (wire.size() < at + size + 2 || wire.compare(at + size, 2, "\r\n") != 0) return decoded;
    if (decoded.body.empty()) decoded.first = size;
    else decoded.largest_after_first = std::max(decoded.largest_after_first, size);
    decoded.body.append(wire, at, size);
    at += size + 2;
  }
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

struct Outcome {
  bool sent = false;
  bool threw = false;  // the maker's exception left send_chunked
  std::string wire;    // all that the client received
};

// Runs send_chunked on `make` while the client reads.
Outcome send_and_receive(const std::function<void(ByteSink&)>& make) {
  Connection connection;
  Outcome outcome;
  std::thread reader([&] { outcome.wire = read_all(connection.client); });
  try {
    outcome.sent = send_chunked(connection.server, kHead, make, Poco::Timespan(10, 0));
  } catch (const std::runtime_error&) {
    outcome.threw = true;
  }
  connection.server.close();
  reader.join();
  return outcome;
}

}  // namespace

TEST(ChunkedBody, SendsTheHeadWithTheFirstMegabytesAndThenChunksOfOne) {
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t piece;  // the maker's writes
  };
  const Case cases[] = {
      {"nothing", 0, 16},
      {"three bytes", 3, 16},
      {"2.5 MB as qpdf's encryption writes it", 5 << 19, 16},
      {"exactly the first chunk", 8 << 20, 1 << 20},
      {"11 MB in one write", 11 << 20, 11 << 20},
      {"odd pieces past the first chunk", 9876543, 4099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = pattern(c.size);
    const Outcome outcome = send_and_receive([&](ByteSink& out) {
      for (std::size_t at = 0; at < body.size(); at += c.piece)
        out.write(body.data() + at, std::min(c.piece, body.size() - at));
    });
    EXPECT_TRUE(outcome.sent);
    const Decoded decoded = decode(outcome.wire);
    EXPECT_TRUE(decoded.head);
    EXPECT_TRUE(decoded.complete);
    EXPECT_EQ(decoded.body, body);
    EXPECT_EQ(decoded.first, std::min(c.size, std::size_t{8} << 20));
    EXPECT_LE(decoded.largest_after_first, std::size_t{1} << 20);
  }
}

TEST(ChunkedBody, AMakingThatFailsBeforeTheFirstChunkSendsNothing) {
  const std::string made = pattern(5 << 20);
  const Outcome outcome = send_and_receive([&](ByteSink& out) {
    out.write(made.data(), made.size());
    throw std::runtime_error("writing failed early");
  });
  EXPECT_TRUE(outcome.threw);  // for the caller to answer instead
  EXPECT_EQ(outcome.wire, "");
}

TEST(ChunkedBody, AMakingThatFailsLaterNeverGetsItsLastChunk) {
  const std::string made = pattern(10 << 20);
  const Outcome outcome = send_and_receive([&](ByteSink& out) {
    out.write(made.data(), made.size());
    throw std::runtime_error("writing failed halfway");
  });
  EXPECT_FALSE(outcome.threw);
  EXPECT_FALSE(outcome.sent);
  const Decoded decoded = decode(outcome.wire);
  EXPECT_TRUE(decoded.head);
  EXPECT_FALSE(decoded.complete);
  // What went is the start of what was made, never more.
  EXPECT_GE(decoded.body.size(), std::size_t{8} << 20);
  EXPECT_EQ(decoded.body, made.substr(0, decoded.body.size()));
}

TEST(ChunkedBody, AClientThatReadsNothingStopsTheMakerWithinTheStall) {
  Connection connection;
  std::size_t made = 0;
  bool maker_stopped = false;
  const bool sent = send_chunked(
      connection.server, kHead,
      [&](ByteSink& out) {
        const std::string piece = pattern(1 << 20);
        try {
          for (; made < (std::size_t{1} << 30); made += piece.size())
            out.write(piece.data(), piece.size());
        } catch (...) {
          maker_stopped = true;
          throw;
        }
      },
      Poco::Timespan(1, 0));
  EXPECT_FALSE(sent);
  EXPECT_TRUE(maker_stopped);
  EXPECT_LT(made, std::size_t{1} << 30);
}
