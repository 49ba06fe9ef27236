#include "protect/protect_form.h"

#include <limits>

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/MediaType.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/PartHandler.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>

namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Keeps the first file part named pdf_file. POCO hands over only parts whose
// Content-Disposition has a filename, and drains whatever a part leaves.
class UploadHandler : public Poco::Net::PartHandler {
 public:
  UploadHandler(std::optional<UploadedFile>& upload, std::size_t expected_size)
      : upload_(upload), expected_size_(expected_size) {}

  void handlePart(const Poco::Net::MessageHeader& header, std::istream& stream) override {
    if (upload_) return;
    const std::string disposition = header.get("Content-Disposition", "");
    if (disposition_parameter(disposition, "name") != std::optional<std::string>("pdf_file"))
      return;
    UploadedFile file;
    file.filename = disposition_parameter(disposition, "filename").value_or("");
    // The upload is nearly the whole body: one allocation instead of doublings.
    file.content.reserve(expected_size_);
    Poco::StreamCopier::copyToString64(stream, file.content);
    upload_ = std::move(file);
  }

 private:
  std::optional<UploadedFile>& upload_;
  std::size_t expected_size_;
};

std::optional<std::string> text_field(const Poco::Net::HTMLForm& form, const std::string& name) {
  // HTMLForm keeps fields in arrival order and find() returns the first.
  const auto it = form.find(name);
  if (it == form.end()) return std::nullopt;
  return it->second;
}

bool is_multipart_form(const Poco::Net::HTTPRequest& head) {
  if (!head.has("Content-Type")) return false;
  return Poco::Net::MediaType(head.getContentType()).matches("multipart", "form-data");
}

}  // namespace

std::optional<std::string> disposition_parameter(const std::string& disposition,
                                                 const std::string& name) {
  std::size_t pos = disposition.find(';');  // skips the disposition type
  while (pos != std::string::npos && pos < disposition.size()) {
    const std::size_t start = pos + 1;
    const std::size_t equals = disposition.find_first_of("=;", start);
    if (equals == std::string::npos) return std::nullopt;
    if (disposition[equals] == ';') {  // a parameter without a value
      pos = equals;
      continue;
    }
    const std::string key = trim(disposition.substr(start, equals - start));
    std::size_t value_start = disposition.find_first_not_of(" \t", equals + 1);
    std::string value;
    if (value_start == std::string::npos) {
      pos = std::string::npos;
    } else if (disposition[value_start] == '"') {
      // A quoted value ends at the next quote: no escapes, as browsers send it.
      const std::size_t close = disposition.find('"', value_start + 1);
      value = disposition.substr(value_start + 1, close == std::string::npos
                                                      ? std::string::npos
                                                      : close - value_start - 1);
      pos = close == std::string::npos ? std::string::npos : disposition.find(';', close);
    } else {
      pos = disposition.find(';', value_start);
      value = trim(disposition.substr(value_start, pos == std::string::npos
                                                       ? std::string::npos
                                                       : pos - value_start));
    }
    if (Poco::icompare(key, name) == 0) return value;
  }
  return std::nullopt;
}

ProtectRequest read_protect_form(Request& request) {
  ProtectRequest protect;
  if (!is_multipart_form(request.head)) return protect;

  // A bare request with the body's content type only: HTMLForm would also
  // read fields from the query string, which must not count.
  Poco::Net::HTTPRequest body_only(Poco::Net::HTTPRequest::HTTP_POST, "/");
  body_only.setContentType(request.head.getContentType());
  const auto length = request.head.getContentLength64();
  UploadHandler upload(protect.pdf_file, length > 0 ? static_cast<std::size_t>(length) : 0);
  Poco::Net::HTMLForm form;
  try {
    form.load(body_only, request.body, upload);
  } catch (const Poco::NotFoundException&) {
    // POCO reads a form of no fields at all (only the closing boundary, as a
    // browser sends an empty FormData) as one part without a name, and fails
    // on the missing name. Such a form simply holds no upload.
    if (!form.empty() || protect.pdf_file) throw;
    return protect;
  }
  // The closing line after the last boundary is left unread; without it the
  // connection can be kept alive.
  request.body.ignore(std::numeric_limits<std::streamsize>::max());

  protect.password = text_field(form, "password");
  protect.dest_folder = text_field(form, "dest_folder");
  protect.send_email = text_field(form, "send_email") == std::optional<std::string>("true");
  protect.save_local = text_field(form, "save_local") == std::optional<std::string>("true");
  protect.recipient = text_field(form, "recipient");
  return protect;
}
