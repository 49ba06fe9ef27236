// ByteSink: where bytes made piece by piece go, such as a reply's body sent
// while it is made (reply.h) or the PDF library's writing of a copy; and
// StringSink, the sink that keeps them whole.
//
// Each sink belongs to the one thread that writes into it.
#pragma once

#include <cstddef>
#include <string>

class ByteSink {
 public:
  // Takes the next `size` bytes at `data`; throws when they cannot go where
  // the sink sends them.
  virtual void write(const char* data, std::size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

// Appends what it is given to a string.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(const char* data, std::size_t size) override { out_.append(data, size); }

 private:
  std::string& out_;
};
