// Fuzz target: reading the form of POST /encrypt from any multipart body.
//
// Input layout: the first line is the request's Content-Type value (so the
// boundary can vary or be wrong), the rest is the body, sent with its
// length as POST /encrypt sends it. Reading either gives a record or throws
// an exception that the request's error boundary turns into its 500 reply;
// a found upload always holds bytes that were in the body.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>

#include "check.h"
#include "protect/protect_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string content_type = input.substr(0, line_end);
  const std::string body = line_end == std::string::npos ? "" : input.substr(line_end + 1);

  Poco::Net::HTTPRequest head(Poco::Net::HTTPRequest::HTTP_POST, "/encrypt",
                              Poco::Net::HTTPMessage::HTTP_1_1);
  if (!content_type.empty()) head.set("Content-Type", content_type);
  head.setContentLength64(static_cast<Poco::Int64>(body.size()));
  std::istringstream stream(body);
  Request request{head, stream, {}};
  try {
    const ProtectRequest form = read_protect_form(request);
    if (form.pdf_file) FUZZ_CHECK(form.pdf_file->content.size() <= body.size());
  } catch (const Poco::Exception&) {
  } catch (const std::exception&) {
  }
  return 0;
}
