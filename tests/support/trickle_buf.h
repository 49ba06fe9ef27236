// TrickleBuf: a string's bytes handed out a few at a time, as a slow socket
// hands out a request body. For tests and fuzz targets; one thread.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>

class TrickleBuf : public std::stringbuf {
 public:
  TrickleBuf(const std::string& bytes, std::streamsize most) : std::stringbuf(bytes), most_(most) {}

 protected:
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    return std::stringbuf::xsgetn(s, std::min(n, most_));
  }

 private:
  std::streamsize most_;
};
