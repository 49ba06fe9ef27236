// encrypted_filename: the protected file's name, formed from the upload's.
//
// Pure function; safe on any thread.
#pragma once

#include <string>

// The last path component of `client_filename` (after the last slash,
// backslash or colon), without its extension, followed by "_protetto.pdf".
// Control characters become "_", so the name cannot be cut short by a NUL
// or carry a line break; so does each Unicode bidirectional control, so the
// name reads as it is; it never holds a slash, backslash or colon. On
// Windows the characters its file names cannot hold (< > " | ? *) become
// "_" too, in the saved and in the downloaded name alike.
std::string encrypted_filename(const std::string& client_filename);
