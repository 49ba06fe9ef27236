// Fuzz target: reading the form of POST /encrypt from any multipart body.
//
// Input layout: the first line is the request's Content-Type value (so the
// boundary can vary or be wrong), the rest is the body, sent with its
// length as POST /encrypt sends it. Reading either gives a record or throws
// an exception that the request's error boundary turns into its 500 reply;
// a found upload always holds bytes that were in the body, and a body that
// arrives a few bytes at a time reads exactly as one that arrives whole.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <sstream>
#include <string>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>

#include "check.h"
#include "protect/protect_form.h"
#include "support/trickle_buf.h"

namespace {

// The record read from `body`, or nothing when reading throws.
// `kept` holds the body that the record's upload points into.
std::optional<ProtectRequest> read(const Poco::Net::HTTPRequest& head, std::streambuf& body,
                                   FormBody& kept) {
  std::istream stream(&body);
  Request request{head, stream, {}};
  MemoryClaim claim;
  try {
    return read_protect_form(request, kept, claim);
  } catch (const Poco::Exception&) {
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

bool same(const ProtectRequest& a, const ProtectRequest& b) {
  const auto file = [](const ProtectRequest& r) {
    return r.pdf_file ? std::optional<std::string>(r.pdf_file->filename + '\0' +
                                                   std::string(r.pdf_file->content))
                      : std::nullopt;
  };
  return file(a) == file(b) && a.password == b.password && a.dest_folder == b.dest_folder &&
         a.recipient == b.recipient && a.send_email == b.send_email && a.save_local == b.save_local;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string content_type = input.substr(0, line_end);
  const std::string body = line_end == std::string::npos ? "" : input.substr(line_end + 1);

  Poco::Net::HTTPRequest head(Poco::Net::HTTPRequest::HTTP_POST, "/encrypt",
                              Poco::Net::HTTPMessage::HTTP_1_1);
  if (!content_type.empty()) head.set("Content-Type", content_type);
  head.setContentLength64(static_cast<Poco::Int64>(body.size()));
  std::stringbuf whole(body);
  TrickleBuf trickle(body, 3);
  FormBody kept_whole, kept_trickled;
  const std::optional<ProtectRequest> form = read(head, whole, kept_whole);
  const std::optional<ProtectRequest> trickled = read(head, trickle, kept_trickled);
  FUZZ_CHECK(form.has_value() == trickled.has_value());
  if (!form) return 0;
  FUZZ_CHECK(same(*form, *trickled));
  if (form->pdf_file) FUZZ_CHECK(form->pdf_file->content.size() <= body.size());
  return 0;
}
