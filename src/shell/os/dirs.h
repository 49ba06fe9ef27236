// The system's fixed directories.
//
// Set once by start-up, before the HTTP service accepts its first request,
// and only read afterwards, so request threads share them without locks.
// Unit tests call init_dirs with a temporary folder before they use the store.
#pragma once

#include <string>

struct Dirs {
  std::string base_dir;         // folder of the running executable
  std::string resource_dir;     // holds templates/ and static/
  std::string settings_file;    // SETTINGS_FILE: base_dir + settings.json
  std::string key_file;         // base_dir + secret.key, the sealing key
  std::string template_folder;  // resource_dir + templates
  std::string static_folder;    // resource_dir + static
};

void init_dirs(const std::string& base_dir, const std::string& resource_dir);
const Dirs& dirs();

// `folder` joined with `name` by the platform's rules: one separator between
// the two, none added when `folder` already ends with one.
std::string join_path(const std::string& folder, const std::string& name);

// Whether `path` is absolute by the platform's rules: on POSIX it begins
// with "/"; on Windows with a drive and a separator ("C:\", "C:/") or with
// a separator (a network share, "\\server\share", or the root of the
// current drive, which is how Wine hands over a POSIX path). "." or
// "cartella" would be read against the working directory, on which no path
// of the system depends.
bool is_absolute_path(const std::string& path);
