#include "protect/multipart_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string kBoundary = "confine42";

struct Part {
  std::string disposition;  // empty when the part carried no such header
  std::string content;
  bool operator==(const Part& other) const {
    return disposition == other.disposition && content == other.content;
  }
};

std::ostream& operator<<(std::ostream& out, const Part& part) {
  return out << "{" << part.disposition << " | " << part.content.size() << " bytes}";
}

std::vector<Part> read_all(std::string_view body, std::size_t limit = std::string::npos) {
  MultipartReader reader(body, kBoundary);
  std::vector<Part> parts;
  for (Poco::Net::MessageHeader header; reader.next_part(header); header.clear())
    parts.push_back(
        {header.get("Content-Disposition", ""), std::string(reader.read_content(limit))});
  return parts;
}

std::string error_of(const std::string& body, std::size_t limit = std::string::npos) {
  try {
    read_all(body, limit);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

std::string part(const std::string& name, const std::string& content) {
  return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
         content + "\r\n";
}

const std::string kEnd = "--" + kBoundary + "--\r\n";

const char kTruncated[] = "Modulo non valido: il corpo finisce prima del separatore finale.";

}  // namespace

TEST(MultipartReader, ReadsWellFormedBodies) {
  const std::string a = "form-data; name=\"a\"";
  const std::string d = "--" + kBoundary;
  struct Case {
    std::string body;
    std::vector<Part> parts;
  };
  const Case cases[] = {
      {part("a", "uno") + part("b", "due") + kEnd, {{a, "uno"}, {"form-data; name=\"b\"", "due"}}},
      {kEnd, {}},
      {d + "--", {}},  // no line break after the closing delimiter
      {"preambolo\r\n" + part("a", "x") + kEnd + "epilogo", {{a, "x"}}},
      {part("a", "") + kEnd, {{a, ""}}},
      {d + "\r\n\r\nsenza intestazioni\r\n" + kEnd, {{"", "senza intestazioni"}}},
      // Blanks may follow a delimiter.
      {d + " \t \r\nContent-Disposition: " + a + "\r\n\r\nx\r\n" + d + "-- \t\r\nepilogo",
       {{a, "x"}}},
      // Bytes that only look like a delimiter are content.
      {part("a", "\r\n" + d + "X\r\n" + d + "-\r\n\n" + d + "\r\n" + d.substr(0, 5)) + kEnd,
       {{a, "\r\n" + d + "X\r\n" + d + "-\r\n\n" + d + "\r\n" + d.substr(0, 5)}}},
      {part("a", "\r\r\n\r\n--\r\n") + kEnd, {{a, "\r\r\n\r\n--\r\n"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.body), c.parts) << c.body;
}

TEST(MultipartReader, LargeBinaryContentArrivesWhole) {
  // Random bytes dotted with near-delimiters.
  std::mt19937 random(7);
  std::string content;
  while (content.size() < 300 * 1024) {
    content += static_cast<char>(random());
    if (random() % 500 == 0) content += "\r\n--" + kBoundary.substr(0, random() % kBoundary.size());
  }
  for (const std::size_t size : {std::size_t{0}, std::size_t{65530}, std::size_t{65536},
                                 std::size_t{65541}, content.size()}) {
    const std::string piece = content.substr(0, size);
    const std::vector<Part> parts = read_all(part("f", piece) + part("g", "dopo") + kEnd);
    ASSERT_EQ(parts.size(), 2u) << size;
    EXPECT_TRUE(parts[0].content == piece) << size;
    EXPECT_EQ(parts[1].content, "dopo");
  }
}

TEST(MultipartReader, ContentIsAViewIntoTheBody) {
  const std::string body = part("f", std::string(100000, 'x')) + kEnd;
  MultipartReader reader(body, kBoundary);
  Poco::Net::MessageHeader header;
  ASSERT_TRUE(reader.next_part(header));
  const std::string_view content = reader.read_content(std::string::npos);
  EXPECT_EQ(content.data(), body.data() + body.find("xxx"));
  EXPECT_EQ(content.size(), 100000u);
}

TEST(MultipartReader, PartsLeftUnreadAreSkipped) {
  const std::string body = part("a", "salta") + part("b", "leggi") + kEnd;
  MultipartReader reader(body, kBoundary);
  Poco::Net::MessageHeader header;
  ASSERT_TRUE(reader.next_part(header));
  header.clear();
  ASSERT_TRUE(reader.next_part(header));
  EXPECT_EQ(header.get("Content-Disposition"), "form-data; name=\"b\"");
  EXPECT_EQ(reader.read_content(100), "leggi");
  EXPECT_FALSE(reader.next_part(header));
}

TEST(MultipartReader, MalformedBodiesFail) {
  std::string many_parts;
  for (int i = 0; i < 101; ++i) many_parts += part("p", "x");
  const std::pair<std::string, std::string> cases[] = {
      {"", kTruncated},
      {"niente separatori", kTruncated},
      {"--" + kBoundary, kTruncated},
      {"--" + kBoundary + "\r\nContent-Disposition: form-data", kTruncated},
      {part("a", "x"), kTruncated},
      {"--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nsenza fine",
       kTruncated},
      {"--" + kBoundary + "\r\nX-Lunga: " + std::string(200 * 1024, 'x') + "\r\n\r\n\r\n" + kEnd,
       "Modulo non valido: intestazioni di una parte troppo lunghe."},
      {many_parts + kEnd, "Modulo non valido: troppe parti."},
  };
  for (const auto& [body, text] : cases) EXPECT_EQ(error_of(body), text) << body.substr(0, 80);
}

TEST(MultipartReader, ContentBeyondTheLimitFails) {
  EXPECT_EQ(error_of(part("a", "12345") + kEnd, 5), "");
  EXPECT_EQ(error_of(part("a", "123456") + kEnd, 5), "Modulo non valido: campo troppo lungo.");
}
