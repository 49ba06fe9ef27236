// A FileSystem in memory for unit tests: files in a map, and a way to make
// writes fail. Honours the write options as the real ones do. One thread.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "shell/os/file_system.h"

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> directories;
  std::set<std::string> read_only;  // files that may not be written
  std::string failure;              // when set, every write fails with this text
  std::vector<std::pair<std::string, unsigned>> writes;  // path and options of each write

  std::optional<std::string> read(const std::string& path) override {
    const auto file = files.find(path);
    if (file == files.end()) return std::nullopt;
    return file->second;
  }

  bool is_directory(const std::string& path) override { return directories.count(path) > 0; }

  bool write(const std::string& path, const std::string& content, unsigned options) override {
    writes.emplace_back(path, options);
    if (!failure.empty()) throw std::runtime_error(failure + ": " + path);
    const bool exists = files.count(path) > 0;
    if (exists && (options & write_option::create_once)) return false;
    if (exists && (options & write_option::keep_read_only) && read_only.count(path))
      throw std::runtime_error("Permission denied: " + path);
    files[path] = content;
    return true;
  }
};
