#include "shell/web/fixed_length_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A connection holding `bytes`, handing out at most `most` of them a read,
// and recording how much each read asked for.
class Connection {
 public:
  Connection(std::string bytes, std::streamsize most) : bytes(std::move(bytes)), most(most) {}

  std::string bytes;
  std::streamsize most;
  std::size_t at = 0;
  std::vector<std::streamsize> asked;

  FixedLengthBody::ReadSome reader() {
    return [this](char* buffer, std::streamsize length) {
      asked.push_back(length);
      const auto n = static_cast<std::size_t>(std::min<std::streamsize>(
          {length, most, static_cast<std::streamsize>(bytes.size() - at)}));
      bytes.copy(buffer, n, at);
      at += n;
      return static_cast<std::streamsize>(n);
    };
  }
};

}  // namespace

TEST(FixedLengthBody, ReadsTheAnnouncedBytesAndNoneOfTheNextRequest) {
  Connection connection{
      "corpo della richiesta"
      "GET / HTTP/1.1\r\n",
      5};
  FixedLengthBody body(connection.reader(), 21);
  std::string read(30, '\0');
  EXPECT_EQ(body.sgetn(&read[0], 30), 21);
  EXPECT_EQ(read.substr(0, 21), "corpo della richiesta");
  EXPECT_EQ(body.sgetc(), std::char_traits<char>::eof());
  EXPECT_EQ(connection.at, 21u);
}

TEST(FixedLengthBody, ALargeReadGoesStraightToTheConnection) {
  const std::string sent(1 << 20, 'x');
  Connection connection{sent, 1 << 30};
  FixedLengthBody body(connection.reader(), sent.size());
  std::string read(sent.size(), '\0');
  EXPECT_EQ(body.sgetn(&read[0], static_cast<std::streamsize>(read.size())),
            static_cast<std::streamsize>(sent.size()));
  EXPECT_EQ(read, sent);
  EXPECT_EQ(connection.asked, (std::vector<std::streamsize>{1 << 20}));
}

TEST(FixedLengthBody, SmallReadsAndPeeksSeeEveryByteInOrder) {
  Connection connection{
      "{\"a\": 1}"
      "resto",
      3};
  FixedLengthBody body(connection.reader(), 8);
  std::istream stream(&body);
  EXPECT_EQ(stream.peek(), '{');
  const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "{\"a\": 1}");
  EXPECT_EQ(stream.peek(), std::char_traits<char>::eof());
}

TEST(FixedLengthBody, AConnectionThatEndsEarlyEndsTheBody) {
  Connection connection{"breve", 100};
  FixedLengthBody body(connection.reader(), 1000);
  std::string read(1000, '\0');
  EXPECT_EQ(body.sgetn(&read[0], 1000), 5);
  EXPECT_EQ(body.sgetc(), std::char_traits<char>::eof());
}
