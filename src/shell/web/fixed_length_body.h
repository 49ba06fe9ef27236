// fixed_length_body: a request body of known length as a stream buffer that
// reads from the connection as much as its reader asks for at once.
//
// POCO's own body stream hands a body out 4 KB at a time, tens of
// thousands of reads and copies for a large upload; sgetn here passes the
// reader's buffer down, so the bytes go from the socket straight where the
// reader keeps them. Small reads (peek, a JSON body) go through a small
// buffer of its own.
//
// One body, read on one thread. Failures of the connection (a time-out, a
// reset) are thrown by `read_some` and pass through unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <streambuf>

class FixedLengthBody : public std::streambuf {
 public:
  // Reads at most `length` bytes into `buffer`; the count read, 0 at the
  // end of the connection.
  using ReadSome = std::function<std::streamsize(char* buffer, std::streamsize length)>;

  // A body of `length` bytes, read through `read_some`.
  FixedLengthBody(ReadSome read_some, std::uint64_t length);

  // True once the whole body has been read. Never waits for the connection.
  bool at_end() const { return left_ == 0 && gptr() == egptr(); }

 protected:
  std::streamsize xsgetn(char* s, std::streamsize n) override;
  int_type underflow() override;

 private:
  std::streamsize receive(char* s, std::streamsize n);

  ReadSome read_some_;
  std::uint64_t left_;
  char small_[4096];
};
