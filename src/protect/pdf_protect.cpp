#include "protect/pdf_protect.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <utility>

#include <Poco/Thread.h>
#include <openssl/rand.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include "protect/page_tree.h"
#include "shell/os/free_memory.h"

namespace {

// Hands the writer's output to a ByteSink in pieces of up to kPiece bytes.
// The encryption writes 16 bytes at a time. A download's sink fills buffers
// that another thread sends (chunked_body.h): written 16 bytes at a time,
// each of their cache lines, just read by that thread's core, had to come
// back from it, and a 100 MB download took 0.21-0.28 s instead of 0.17-0.18
// s; a piece copied in whole writes whole lines. A call of the sink for each
// block also costs more than the copy into the piece.
class SinkPipeline : public Pipeline {
 public:
  explicit SinkPipeline(ByteSink& out) : Pipeline("output_pdf", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > kPiece - held_) {
      pass_on();
      if (len >= kPiece) {
        out_.write(reinterpret_cast<const char*>(data), len);
        return;
      }
    }
    std::memcpy(piece_ + held_, data, len);
    held_ += len;
  }
  void finish() override { pass_on(); }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;

  void pass_on() {
    if (held_ == 0) return;
    out_.write(piece_, held_);
    held_ = 0;
  }

  ByteSink& out_;
  std::size_t held_ = 0;
  alignas(64) char piece_[kPiece];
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

// qpdf takes an allocation that failed while it read an object or decoded
// a stream (an object stream inflating to gigabytes) for damage: it warns
// and writes the object as null. The copy would silently lack part of the
// document, so it is the request's failure for want of memory.
void refuse_objects_lost_for_memory(QPDF& pdf) {
  const std::string out_of_memory = std::bad_alloc().what();
  for (const QPDFExc& warning : pdf.getWarnings())
    if (std::string(warning.what()).find(out_of_memory) != std::string::npos)
      throw std::bad_alloc();
}

}  // namespace

struct PdfProtection::Pdf {
  QPDF qpdf;
  std::string user;
  std::string owner;
  Permissions allowed;
};

// One upload's PDF work, on one thread of kPdfStack from the opening to the
// letting go: each piece of work is handed to the thread and waited for. One
// thread, so that what qpdf allocates is freed, and given back, on the
// thread that allocated it; the thread ends with the protection.
class PdfProtection::Thread {
 public:
  Thread() {
    thread_.setStackSize(static_cast<int>(kPdfStack));
    thread_.startFunc([this] { serve(); });
  }

  ~Thread() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }

  // Runs `work` on the thread, and throws what it threw.
  void run(const std::function<void()>& work) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_ = &work;
    done_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return done_; });
    work_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return ending_ || (work_ != nullptr && !done_); });
      if (ending_) return;
      const std::function<void()>& work = *work_;
      lock.unlock();
      std::exception_ptr failure;
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      failure_ = failure;
      done_ = true;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* work_ = nullptr;  // handed over, until done_
  bool done_ = false;
  bool ending_ = false;
  std::exception_ptr failure_;
  Poco::Thread thread_;  // last: it ends before the members it uses
};

namespace {

// Lets go of `pdf` on the PDF thread that calls it, and, for large work, of
// the memory its objects held: freed on this thread, it goes back now, not
// whenever another thread reuses what this one leaves.
template <typename Pdf>
void let_go(std::unique_ptr<Pdf>& pdf, std::size_t upload_size) {
  pdf.reset();
  if (upload_size >= kLargeWork) give_back_free_memory();
}

}  // namespace

PdfProtection::PdfProtection(std::string_view upload, const std::string& password,
                             const ProtectChoices& choices)
    : thread_(std::make_unique<Thread>()), upload_size_(upload.size()) {
  thread_->run([&] {
    auto pdf = std::make_unique<Pdf>();
    try {
      QPDF& qpdf = pdf->qpdf;
      qpdf.setSuppressWarnings(true);
      open_upload(qpdf, upload);
      // Before anything follows the page tree. qpdf's own page walk is not
      // needed, and not called: of a page that /Kids lists many times it
      // makes a copy for each listing (and stores a warning for each),
      // hundreds of megabytes for a file of one megabyte; the writer keeps
      // the listings.
      check_page_tree(qpdf);

      const Permissions author = author_permissions(qpdf);
      author_limited_ = author.restricts_anything();
      pdf->allowed = both(author, choices.allowed);
      pdf->user = password;
      pdf->owner = password;
      if (author_limited_ && !choices.owner_password.empty())
        throw OwnerPasswordRefused(
            "Il PDF ha già dei limiti d'uso posti dal suo autore, che una password del "
            "proprietario toglierebbe: lascia vuota la password del proprietario.");
      if (!choices.owner_password.empty()) pdf->owner = choices.owner_password;
      else if (pdf->allowed.restricts_anything()) pdf->owner = random_owner_password(password);

      // Every object read now, so that what cannot be read fails here,
      // before anything of the copy has gone anywhere.
      for (QPDFObjectHandle& object : qpdf.getAllObjects()) object.getTypeCode();
      refuse_objects_lost_for_memory(qpdf);
    } catch (...) {
      let_go(pdf, upload_size_);
      throw;
    }
    pdf_ = std::move(pdf);
  });
}

PdfProtection::PdfProtection(PdfProtection&&) noexcept = default;

PdfProtection::~PdfProtection() {
  if (pdf_) thread_->run([&] { let_go(pdf_, upload_size_); });
}

void PdfProtection::write(ByteSink& out) {
  thread_->run([&] {
    std::unique_ptr<Pdf> pdf = std::move(pdf_);
    try {
      const Pdf& p = *pdf;
      SinkPipeline sink(out);
      QPDFWriter writer(pdf->qpdf);
      // Every stream is written as the author stored it, only encrypted:
      // compressing the uncompressed ones costs most of the time on scans
      // kept raw, for files no smaller.
      writer.setCompressStreams(false);
      writer.setDecodeLevel(qpdf_dl_none);
      writer.setOutputPipeline(&sink);
      writer.setR6EncryptionParameters(p.user.c_str(), p.owner.c_str(), true, p.allowed.extract,
                                       p.allowed.assemble, p.allowed.annotate_and_form,
                                       p.allowed.form_filling, p.allowed.modify_other,
                                       print_level(p.allowed.print), true);
      writer.write();
      sink.finish();
      refuse_objects_lost_for_memory(pdf->qpdf);
    } catch (...) {
      let_go(pdf, upload_size_);
      throw;
    }
    let_go(pdf, upload_size_);
  });
}

std::string write_whole(PdfProtection& protection) {
  const std::size_t upload = protection.upload_size();
  // One reserved string: qpdf's own memory output keeps a chain of buffers
  // and copies them into one at the end (about 3 x the file at the peak);
  // one string stays near 2 x. Encryption adds a little (padding, the
  // encryption dictionary); untouched reserve costs no memory.
  std::string output;
  output.reserve(upload + upload / 8 + 64 * 1024);
  StringSink sink(output);
  protection.write(sink);
  return output;
}

std::string protect_pdf(std::string_view upload, const std::string& password,
                        const ProtectChoices& choices, bool* author_limited) {
  PdfProtection protection(upload, password, choices);
  if (author_limited) *author_limited = protection.author_limited();
  return write_whole(protection);
}
