#include "protect/pdf_protect.h"

#include <exception>
#include <new>

#include <Poco/Thread.h>
#include <openssl/rand.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include "protect/page_tree.h"
#include "shell/os/free_memory.h"

namespace {

// Collects the writer's output. qpdf's own memory output keeps a chain of
// buffers and copies them into one at the end (about 3 x the file at the
// peak); appending into one reserved string stays near 2 x.
class StringSink : public Pipeline {
 public:
  explicit StringSink(std::string& out) : Pipeline("output_pdf", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}

 private:
  std::string& out_;
};

// qpdf recurses into nested arrays and dictionaries as it reads, copies,
// writes and frees them, up to its own bound of 500 levels, and through
// chains of objects that lead to one another. A request thread's stack is
// the web layer's, and the system's default for threads (1 MB on Windows,
// the shell's ulimit on Linux); the PDF work gets a stack of its own with
// ample room beyond that bound (which needs under 1 MB in a release build).
constexpr std::size_t kPdfStack = 64 * 1024 * 1024;

// What the upload's author allows: everything when it is not encrypted.
// qpdf reads the flags by the revision of the upload's security handler.
Permissions author_permissions(QPDF& pdf) {
  Permissions p;
  p.print = pdf.allowPrintHighRes()  ? PrintRight::full
            : pdf.allowPrintLowRes() ? PrintRight::low
                                     : PrintRight::none;
  p.extract = pdf.allowExtractAll();
  p.modify_other = pdf.allowModifyOther();
  p.annotate_and_form = pdf.allowModifyAnnotation();
  p.form_filling = pdf.allowModifyForm();
  p.assemble = pdf.allowModifyAssembly();
  return p;
}

qpdf_r3_print_e print_level(PrintRight print) {
  switch (print) {
    case PrintRight::full: return qpdf_r3p_full;
    case PrintRight::low: return qpdf_r3p_low;
    case PrintRight::none: break;
  }
  return qpdf_r3p_none;
}

// 32 random bytes as hexadecimal digits: plain ASCII, which every reader
// turns into the same key; never `user`, so that the opening password
// cannot lift the limits.
std::string random_owner_password(const std::string& user) {
  static const char kDigits[] = "0123456789abcdef";
  unsigned char bytes[32];
  std::string owner;
  do {
    if (RAND_bytes(bytes, sizeof bytes) != 1)
      throw std::runtime_error("Generazione casuale della password del proprietario non riuscita.");
    owner.clear();
    for (unsigned char b : bytes) {
      owner += kDigits[b >> 4];
      owner += kDigits[b & 0xf];
    }
  } while (owner == user);
  return owner;
}

// Opens `upload` in `pdf`, with no password. An upload that needs one fails
// with the program's own words before qpdf's, so that the page can tell it
// from a damaged file.
void open_upload(QPDF& pdf, std::string_view upload) {
  try {
    // qpdf reads from `upload` lazily while writing: it must outlive write().
    pdf.processMemoryFile("upload", upload.data(), upload.size());
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() != qpdf_e_password) throw;
    throw Failure(std::string("Il PDF è già protetto da una password di apertura: ") + e.what(),
                  "encrypted_upload");
  }
}

std::string protect_here(std::string_view upload, const std::string& password,
                         const ProtectChoices& choices, bool& author_limited) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  open_upload(pdf, upload);
  // Before anything follows the page tree. qpdf's own page walk is not
  // needed, and not called: of a page that /Kids lists many times it makes a
  // copy for each listing (and stores a warning for each), hundreds of
  // megabytes for a file of one megabyte; the writer keeps the listings.
  check_page_tree(pdf);

  const Permissions author = author_permissions(pdf);
  author_limited = author.restricts_anything();
  const Permissions allowed = both(author, choices.allowed);
  const std::string& user = password;
  std::string owner = user;
  if (author_limited && !choices.owner_password.empty())
    throw OwnerPasswordRefused(
        "Il PDF ha già dei limiti d'uso posti dal suo autore, che una password del "
        "proprietario toglierebbe: lascia vuota la password del proprietario.");
  if (!choices.owner_password.empty()) owner = choices.owner_password;
  else if (allowed.restricts_anything()) owner = random_owner_password(user);

  std::string output;
  // Encryption adds a little (padding, the encryption dictionary); untouched
  // reserve costs no memory.
  output.reserve(upload.size() + upload.size() / 8 + 64 * 1024);
  StringSink sink(output);
  QPDFWriter writer(pdf);
  // Every stream is written as the author stored it, only encrypted:
  // compressing the uncompressed ones costs most of the time on scans kept
  // raw, for files no smaller.
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setOutputPipeline(&sink);
  writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, allowed.extract,
                                   allowed.assemble, allowed.annotate_and_form,
                                   allowed.form_filling, allowed.modify_other,
                                   print_level(allowed.print), true);
  writer.write();
  // qpdf takes an allocation that failed while it read an object or decoded
  // a stream (an object stream inflating to gigabytes) for damage: it warns
  // and writes the object as null. The copy would silently lack part of the
  // document, so it is the request's failure for want of memory.
  const std::string out_of_memory = std::bad_alloc().what();
  for (const QPDFExc& warning : pdf.getWarnings())
    if (std::string(warning.what()).find(out_of_memory) != std::string::npos)
      throw std::bad_alloc();
  return output;
}

}  // namespace

std::string protect_pdf(std::string_view upload, const std::string& password,
                        const ProtectChoices& choices, bool* author_limited) {
  std::string output;
  bool limited = false;
  std::exception_ptr failure;
  Poco::Thread worker;
  worker.setStackSize(static_cast<int>(kPdfStack));
  worker.startFunc([&] {
    try {
      output = protect_here(upload, password, choices, limited);
    } catch (...) {
      failure = std::current_exception();
    }
    // qpdf's objects were freed on this thread: their memory goes back now,
    // not whenever another thread reuses what this one leaves.
    if (upload.size() >= kLargeWork) give_back_free_memory();
  });
  worker.join();
  if (failure) std::rethrow_exception(failure);
  if (author_limited) *author_limited = limited;
  return output;
}
