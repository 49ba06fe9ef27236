#include "protect/pdf_protect.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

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

}  // namespace

std::string protect_pdf(std::string_view upload, const std::string& password) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  // qpdf reads from `upload` lazily while writing: it must outlive write().
  pdf.processMemoryFile("upload", upload.data(), upload.size());
  // Walks the page tree, so an upload whose pages cannot be found fails here
  // rather than giving a document without them.
  pdf.getAllPages();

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
  return output;
}
