// Whole-file reads and writes for the settings and key files.
//
// The writes never leave a partial file at `path`: they write a temporary
// file beside it, flush it to disk, and only then move it into place, so a
// crash, a kill or a concurrent read sees either the old file or the new
// one. New files are readable and writable by their owner only.
//
// Stateless; calls may run on several threads at once. Paths are UTF-8.
// One implementation per platform (files_posix.cpp, files_windows.cpp).
// Failures throw std::system_error with the operating system's text.
#pragma once

#include <optional>
#include <string>

// The whole content, or nothing when no file exists at `path`.
std::optional<std::string> read_file(const std::string& path);

// Puts `content` at `path`, replacing whatever file stands there.
void replace_file(const std::string& path, const std::string& content);

// Puts `content` at `path` unless something already exists there; false
// when it did (that file is left as it is).
bool create_file_once(const std::string& path, const std::string& content);
