// pdf_protect: makes the password-protected copy of a PDF, in memory.
//
// Pure functions of their arguments, besides the random owner password; safe
// on any thread (each protection has its own qpdf objects). A PdfProtection
// belongs to one thread at a time. Its PDF work runs on a thread of its own,
// whose stack has room for qpdf's deepest nesting: each call hands its work
// to that thread and waits for it, so a ByteSink given to write() is
// written from that thread while the caller waits.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "protect/permissions.h"
#include "shell/web/byte_sink.h"
#include "shell/web/failure_text.h"

// What the sender chose besides the opening password.
struct ProtectChoices {
  Permissions allowed;         // everything unless the form limits it
  std::string owner_password;  // empty: none chosen
};

// The upload's author restricted what readers may do, and an owner password
// was chosen: it would lift the author's limits too. what() is the Italian
// refusal.
struct OwnerPasswordRefused : Failure {
  using Failure::Failure;
};

// The upload opened without a password and written whole (pages, outline,
// form fields, annotations, metadata, attachments) with AES-256 (R6)
// encryption: `password` opens it. The copy allows what both the upload's
// author (an upload encrypted with an empty user password may carry limits)
// and `choices` allow. Without any limit the owner password is `password`;
// with limits it is the chosen one, or else 32 random bytes that nobody
// knows, so that the limits cannot be lifted. Passwords are used whole, as
// the writer takes them: one that password_rule accepts (at most 127 bytes,
// no NUL) opens the file in every reader. Throws OwnerPasswordRefused as
// said above, a Failure with reason "encrypted_upload" when the upload needs
// a password to open (the program passes none), the PDF library's exception
// when the upload cannot otherwise be read or written, and
// std::runtime_error with an Italian text for a page tree that no page walk
// could follow (page_tree.h). `author_limited`, when given, is set to
// whether the upload's author restricted anything (then the copy keeps
// those limits).
std::string protect_pdf(std::string_view upload, const std::string& password,
                        const ProtectChoices& choices = {}, bool* author_limited = nullptr);

// The same in two steps, so that the copy can be sent while it is written
// instead of being held whole: the upload opened, checked and read, and then
// the protected copy written out in pieces.
class PdfProtection {
 public:
  // Opens `upload`, which must outlive this object, and reads every object
  // the copy will hold; throws all that protect_pdf throws before its
  // writing, the PDF library's failures to read an object and its want of
  // memory among them.
  PdfProtection(std::string_view upload, const std::string& password,
                const ProtectChoices& choices = {});
  PdfProtection(PdfProtection&&) noexcept;
  PdfProtection& operator=(PdfProtection&&) = delete;
  ~PdfProtection();

  bool author_limited() const { return author_limited_; }
  std::size_t upload_size() const { return upload_size_; }

  // Writes the protected copy through `out`, piece by piece as it is made,
  // and then lets go of the PDF library's objects; once only. Throws what
  // the writing throws (then the pieces given make no whole copy) and what
  // `out` throws.
  void write(ByteSink& out);

 private:
  struct Pdf;
  class Thread;
  std::unique_ptr<Thread> thread_;
  std::unique_ptr<Pdf> pdf_;  // the opened upload, until written
  bool author_limited_ = false;
  std::size_t upload_size_ = 0;
};

// The protected copy of `protection`, written whole into one string.
std::string write_whole(PdfProtection& protection);
