// pdf_protect: makes the password-protected copy of a PDF, in memory.
//
// Pure function of its arguments, besides the random owner password; safe on
// any thread (each call has its own qpdf objects). The PDF work runs on a
// thread of its own, started and joined within the call, whose stack has room
// for qpdf's deepest nesting.
#pragma once

#include <string>
#include <string_view>

#include "protect/permissions.h"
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
