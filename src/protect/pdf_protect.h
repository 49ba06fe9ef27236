// pdf_protect: makes the password-protected copy of a PDF, in memory.
//
// Pure function of its arguments; safe on any thread (each call has its own
// qpdf objects). The PDF work runs on a thread of its own, started and
// joined within the call, whose stack has room for qpdf's deepest nesting.
#pragma once

#include <string>
#include <string_view>

// The upload opened without a password and written whole (pages, outline,
// form fields, annotations, metadata, attachments) with AES-256 (R6)
// encryption: `password` opens it and is also the owner password; every
// permission is allowed. `password` is used whole, as the writer takes it:
// one that password_rule accepts (at most 127 bytes, no NUL) opens the file
// in every reader.
// Throws the PDF library's exception when the upload cannot be read or
// written, and std::runtime_error with an Italian text for a page tree that
// no page walk could follow (page_tree.h).
std::string protect_pdf(std::string_view upload, const std::string& password);
