#include "shell/web/fixed_length_body.h"

#include <algorithm>
#include <cstring>

namespace {

// The most one read may ask for: POCO's reads take an int.
constexpr std::streamsize kMostAtOnce = std::streamsize(1) << 30;

}  // namespace

FixedLengthBody::FixedLengthBody(ReadSome read_some, std::uint64_t length)
    : read_some_(std::move(read_some)), left_(length) {
  setg(small_, small_, small_);
}

std::streamsize FixedLengthBody::xsgetn(char* s, std::streamsize n) {
  const std::streamsize buffered = std::min<std::streamsize>(n, egptr() - gptr());
  std::memcpy(s, gptr(), static_cast<std::size_t>(buffered));
  setg(eback(), gptr() + buffered, egptr());
  std::streamsize done = buffered;
  while (done < n) {
    const std::streamsize got = receive(s + done, n - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

FixedLengthBody::int_type FixedLengthBody::underflow() {
  if (gptr() == egptr()) {
    const std::streamsize got = receive(small_, sizeof small_);
    if (got <= 0) return traits_type::eof();
    setg(small_, small_, small_ + got);
  }
  return traits_type::to_int_type(*gptr());
}

std::streamsize FixedLengthBody::receive(char* s, std::streamsize n) {
  const auto wanted = static_cast<std::streamsize>(
      std::min<std::uint64_t>(left_, static_cast<std::uint64_t>(std::min(n, kMostAtOnce))));
  if (wanted == 0) return 0;
  const std::streamsize got = read_some_(s, wanted);
  if (got > 0) left_ -= static_cast<std::uint64_t>(got);
  return got;
}
