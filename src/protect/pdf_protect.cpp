#include "protect/pdf_protect.h"

#include <exception>
#include <new>

#include <Poco/Thread.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include "protect/page_tree.h"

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

std::string protect_here(std::string_view upload, const std::string& password) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  // qpdf reads from `upload` lazily while writing: it must outlive write().
  pdf.processMemoryFile("upload", upload.data(), upload.size());
  // Before anything follows the page tree. qpdf's own page walk is not
  // needed, and not called: of a page that /Kids lists many times it makes a
  // copy for each listing (and stores a warning for each), hundreds of
  // megabytes for a file of one megabyte; the writer keeps the listings.
  check_page_tree(pdf);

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
  writer.setR6EncryptionParameters(password.c_str(), password.c_str(),
                                   true, true, true, true, true, true,
                                   qpdf_r3p_full, true);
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

std::string protect_pdf(std::string_view upload, const std::string& password) {
  std::string output;
  std::exception_ptr failure;
  Poco::Thread worker;
  worker.setStackSize(static_cast<int>(kPdfStack));
  worker.startFunc([&] {
    try {
      output = protect_here(upload, password);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return output;
}
