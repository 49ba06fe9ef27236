// Fuzz target: the whole protect request, POST /encrypt, on any upload bytes.
//
// The input is the content of the file part pdf_file of an otherwise
// well-formed form with a password. The handler must answer either with the
// download, a PDF that opens with that password and only with it, or with
// the 500 status reply carrying the PDF library's text (the reply itself,
// or the one that the making of the download gives instead); it must never
// crash or hang, whatever qpdf makes of the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include <Poco/Net/HTTPRequest.h>
#include <nlohmann/json.hpp>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include "check.h"
#include "protect/encrypt_route.h"
#include "temp_base_dir.h"

namespace {

const std::string kBoundary = "----fuzzboundary7MA4YWxkTrZu0gW";
const std::string kPassword = "segreto";

std::string form_around(const std::string& upload) {
  return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\n" +
         kPassword + "\r\n--" + kBoundary +
         "\r\nContent-Disposition: form-data; name=\"pdf_file\"; filename=\"documento.pdf\""
         "\r\nContent-Type: application/pdf\r\n\r\n" +
         upload + "\r\n--" + kBoundary + "--\r\n";
}

// Whether qpdf opens `pdf` with `password`, without a warning count limit.
bool opens_with(const std::string& pdf, const std::string& password) {
  QPDF document;
  document.setSuppressWarnings(true);
  try {
    document.processMemoryFile("download", pdf.data(), pdf.size(), password.c_str());
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password) return false;
    throw;
  }
  return document.isEncrypted();
}

void check_download(const std::string& pdf) {
  FUZZ_CHECK(opens_with(pdf, kPassword));
  FUZZ_CHECK(!opens_with(pdf, ""));
}

void check_failure(const Reply& reply) {
  FUZZ_CHECK(reply.status == 500);
  const auto value = nlohmann::json::parse(reply.body, nullptr, false);
  FUZZ_CHECK(value.is_object() && value.value("status", "") == "error");
  FUZZ_CHECK(value.contains("message") && value["message"].is_string());
  FUZZ_CHECK(value.contains("step") && value["step"].is_string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_temp_base_dir();  // nothing of the request may touch the build tree
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body = form_around(std::string(reinterpret_cast<const char*>(data), size));
  Poco::Net::HTTPRequest head(Poco::Net::HTTPRequest::HTTP_POST, "/encrypt",
                              Poco::Net::HTTPMessage::HTTP_1_1);
  head.setContentType("multipart/form-data; boundary=" + kBoundary);
  head.setContentLength64(static_cast<Poco::Int64>(body.size()));
  std::istringstream stream(body);
  Request request{head, stream, {}};

  const Reply reply = encrypt_pdf(request);
  if (reply.status != 200 || reply.content_type != "application/pdf") {
    check_failure(reply);
    return 0;
  }
  // The download as the client gets it, made while it is sent; a making
  // that fails gives the reply to send instead.
  std::string pdf = reply.body;
  if (reply.make_body) {
    try {
      StringSink sink(pdf);
      reply.make_body(sink);
    } catch (const ReplyInstead& instead) {
      check_failure(instead.reply);
      return 0;
    }
  }
  check_download(pdf);
  return 0;
}
