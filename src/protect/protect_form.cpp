#include "protect/protect_form.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <streambuf>
#include <string>
#include <utility>

#include <Poco/Net/MediaType.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/String.h>

#include "protect/multipart_reader.h"
#include "settings/is_set.h"

namespace {

// As much as any text field can need; longer ones are refused.
constexpr std::size_t kMaxFieldLength = 256 * 1024;

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool is_multipart_form(const Poco::Net::HTTPRequest& head) {
  if (!head.has("Content-Type")) return false;
  return Poco::Net::MediaType(head.getContentType()).matches("multipart", "form-data");
}

// Makes `claim` cover an upload of `bytes`. A body refused for now is read
// and dropped, so that its reply reaches a client that is still sending it;
// one that can never fit is left unread (it may be endless).
void cover(MemoryClaim& claim, std::uint64_t bytes, std::streambuf& in) {
  try {
    claim.cover(bytes);
  } catch (const MemoryRefused& refused) {
    if (refused.reason == "busy") {
      char sink[64 * 1024];
      while (in.sgetn(sink, sizeof sink) > 0) {
      }
    }
    throw;
  }
}

// Reads into `at` until `length` bytes have come or the body ends; the count
// read. In large pieces, which the body's stream passes down to the socket;
// a read may give fewer bytes than asked without the body ending.
std::size_t read_into(std::streambuf& in, char* at, std::size_t length) {
  constexpr std::size_t kPiece = 1024 * 1024;
  std::size_t done = 0;
  while (done < length) {
    const std::size_t piece = std::min(length - done, kPiece);
    const auto got =
        static_cast<std::size_t>(in.sgetn(at + done, static_cast<std::streamsize>(piece)));
    if (got == 0) break;
    done += got;
  }
  return done;
}

// The whole body in one buffer. A body of announced length is read straight
// into a buffer of exactly that length, allocated once, once `claim` covers
// it; pages the client never sends are never touched, so a client that
// announces more than it sends costs what it sent. Only a body without a
// usable length (chunks) grows, four times at each step, with `claim`
// covering each step before it is taken.
FormBody read_body(std::streambuf& in, std::uint64_t announced, MemoryClaim& claim) {
  cover(claim, announced, in);
  FormBody body;
  if (announced > 0) {
    body.resize(static_cast<std::size_t>(announced));
    body.resize(read_into(in, body.data(), body.size()));
    return body;
  }
  constexpr std::size_t kFirst = 4 * 1024 * 1024;
  constexpr std::uint64_t kGrowth = 4;
  for (;;) {
    const std::size_t at = body.size();
    if (in.sgetc() == std::char_traits<char>::eof()) break;
    const std::uint64_t grown = std::max<std::uint64_t>(kFirst, kGrowth * at);
    cover(claim, grown, in);
    // Moved with one memcpy: growing the vector itself copies byte by byte
    // through its allocator.
    FormBody larger;
    larger.resize(static_cast<std::size_t>(grown));
    if (at > 0) std::memcpy(larger.data(), body.data(), at);
    body.swap(larger);
    const std::size_t room = body.size() - at;
    const std::size_t got = read_into(in, body.data() + at, room);
    body.resize(at + got);
    if (got < room) break;  // the body ended inside this step
  }
  return body;
}

using TextFields = std::map<std::string, std::string>;

std::optional<std::string> text_field(const TextFields& fields, const std::string& name) {
  const auto it = fields.find(name);
  if (it == fields.end()) return std::nullopt;
  return it->second;
}

// A text that replaces a stored one: an empty field leaves the stored text,
// as a page that sends every field, filled or not, needs.
std::optional<std::string> replacing_text(const TextFields& fields, const std::string& name) {
  std::optional<std::string> text = text_field(fields, name);
  return is_set(text) ? text : std::nullopt;
}

MailOverrides mail_overrides(const TextFields& fields) {
  MailOverrides overrides{replacing_text(fields, "email_subject"),
                          replacing_text(fields, "email_body"),
                          replacing_text(fields, "password_subject"),
                          replacing_text(fields, "password_body"), std::nullopt};
  if (const auto send = text_field(fields, "send_password_email"))
    overrides.send_password_email = *send == "true";
  return overrides;
}

// A file name as the browser's form encoding wrote it, with the three
// escapes it makes undone: `"`, CR and LF arrive as %22, %0D and %0A (and
// nothing else is escaped, so any other percent sign stays as it is).
std::string unescaped_file_name(const std::string& sent) {
  static const std::pair<const char*, char> kEscapes[] = {
      {"%22", '"'}, {"%0D", '\r'}, {"%0A", '\n'}};
  std::string name;
  name.reserve(sent.size());
  for (std::size_t at = 0; at < sent.size();) {
    const auto escape = std::find_if(std::begin(kEscapes), std::end(kEscapes), [&](const auto& e) {
      return sent.compare(at, 3, e.first) == 0;
    });
    if (escape != std::end(kEscapes)) {
      name += escape->second;
      at += 3;
    } else {
      name += sent[at++];
    }
  }
  return name;
}

// Reads one part: the first file part named pdf_file is the upload, the
// first text part of each name its field; a part without a name is no field.
void read_part(MultipartReader& reader, const std::string& disposition, ProtectRequest& protect,
               TextFields& fields) {
  const auto name = disposition_parameter(disposition, "name");
  if (!name) return;
  if (const auto filename = disposition_parameter(disposition, "filename")) {
    if (*name != "pdf_file" || protect.pdf_file) return;
    protect.pdf_file =
        UploadedFile{unescaped_file_name(*filename), reader.read_content(std::string::npos)};
  } else if (fields.count(*name) == 0) {
    fields.emplace(*name, reader.read_content(kMaxFieldLength));
  }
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
      value =
          disposition.substr(value_start + 1, close == std::string::npos ? std::string::npos
                                                                         : close - value_start - 1);
      pos = close == std::string::npos ? std::string::npos : disposition.find(';', close);
    } else {
      pos = disposition.find(';', value_start);
      value = trim(disposition.substr(
          value_start, pos == std::string::npos ? std::string::npos : pos - value_start));
    }
    if (Poco::icompare(key, name) == 0) return value;
  }
  return std::nullopt;
}

ProtectRequest read_protect_form(Request& request, FormBody& body, MemoryClaim& claim) {
  ProtectRequest protect;
  if (!is_multipart_form(request.head)) return protect;

  const std::string boundary =
      Poco::Net::MediaType(request.head.getContentType()).getParameter("boundary");
  // Chunks take precedence over a length, as the web layer reads them.
  const auto length =
      request.head.getChunkedTransferEncoding() ? -1 : request.head.getContentLength64();
  body =
      read_body(*request.body.rdbuf(), length > 0 ? static_cast<std::uint64_t>(length) : 0, claim);
  MultipartReader reader(std::string_view(body.data(), body.size()), boundary);
  TextFields fields;
  for (Poco::Net::MessageHeader header; reader.next_part(header); header.clear())
    read_part(reader, header.get("Content-Disposition", ""), protect, fields);

  protect.password = text_field(fields, "password");
  protect.dest_folder = text_field(fields, "dest_folder");
  protect.send_email = text_field(fields, "send_email") == std::optional<std::string>("true");
  protect.save_local = text_field(fields, "save_local") == std::optional<std::string>("true");
  protect.recipient = text_field(fields, "recipient");
  protect.mail_overrides = mail_overrides(fields);
  protect.allow_print = text_field(fields, "allow_print");
  protect.allow_copy = text_field(fields, "allow_copy");
  protect.allow_modify = text_field(fields, "allow_modify");
  protect.owner_password = text_field(fields, "owner_password");
  return protect;
}
