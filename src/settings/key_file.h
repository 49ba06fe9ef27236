// secret.key: the text form of the sealing key, 44 characters and nothing else.
//
// The file is made once, when a seal or unseal first finds it absent, and
// is never rewritten, replaced or deleted afterwards. Nothing is cached:
// every call reads the file again. Safe on several threads at once: of two
// calls that find the file absent together, one creates it and both read
// that one key.
#pragma once

#include <string>

// The content of the key file at `path`, created first with a fresh key
// when nothing exists there. Throws SettingsNotWritten when the file cannot
// be created, std::runtime_error when it cannot be read. The content is not
// checked here.
std::string read_or_create_key_file(const std::string& path);
