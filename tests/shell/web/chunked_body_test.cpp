// send_chunked over a real loopback connection: what the client receives,
// decoded as HTTP chunks, for bodies made whole, made halfway, and sent to
// a client that stops reading.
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

struct Decoded {
  std::string body;
  bool complete = false;  // the last chunk came, and nothing after it
  std::size_t largest = 0;
};

Decoded decode_chunks(const std::string& wire) {
  Decoded decoded;
  std::size_t at = 0;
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
    decoded.body.append(wire, at, size);
    decoded.largest = std::max(decoded.largest, size);
    at += size + 2;
  }
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

// Runs send_chunked on `make` while the client reads; what it returned and
// what the client got.
std::pair<bool, Decoded> send_and_receive(const std::function<void(ByteSink&)>& make) {
  Connection connection;
  std::string wire;
  std::thread reader([&] { wire = read_all(connection.client); });
  const bool sent = send_chunked(connection.server, make, Poco::Timespan(10, 0));
  connection.server.close();
  reader.join();
  return {sent, decode_chunks(wire)};
}

}  // namespace

TEST(ChunkedBody, SendsWhatIsMadeInChunksOfAtMostAMegabyte) {
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t piece;  // the maker's writes
  };
  const Case cases[] = {
      {"nothing", 0, 16},
      {"three bytes", 3, 16},
      {"exactly one chunk", 1 << 20, 16},
      {"2.5 MB as qpdf's encryption writes it", 5 << 19, 16},
      {"3 MB in one write", 3 << 20, 3 << 20},
      {"odd pieces", 1234567, 4099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = pattern(c.size);
    const auto [sent, decoded] = send_and_receive([&](ByteSink& out) {
      for (std::size_t at = 0; at < body.size(); at += c.piece)
        out.write(body.data() + at, std::min(c.piece, body.size() - at));
    });
    EXPECT_TRUE(sent);
    EXPECT_TRUE(decoded.complete);
    EXPECT_EQ(decoded.body, body);
    EXPECT_LE(decoded.largest, std::size_t{1} << 20);
  }
}

TEST(ChunkedBody, ABodyWhoseMakingFailsNeverGetsItsLastChunk) {
  const std::string made = pattern(3 << 19);
  const auto [sent, decoded] = send_and_receive([&](ByteSink& out) {
    out.write(made.data(), made.size());
    throw std::runtime_error("writing failed halfway");
  });
  EXPECT_FALSE(sent);
  EXPECT_FALSE(decoded.complete);
  // What went is the start of what was made, never more.
  EXPECT_EQ(decoded.body, made.substr(0, decoded.body.size()));
}

TEST(ChunkedBody, AClientThatReadsNothingStopsTheMakerWithinTheStall) {
  Connection connection;
  std::size_t made = 0;
  bool maker_stopped = false;
  const bool sent = send_chunked(
      connection.server,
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
