// A fresh, empty folder under the system's temporary folder for one test,
// removed with all it holds when the object goes. The same on POSIX and
// Windows (where the temporary folder comes from TMP/TEMP). One object per
// test; not shared between threads.
#pragma once

#include <filesystem>
#include <random>
#include <string>

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::random_device random;
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    do {
      path_ = parent / (prefix + "-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path as UTF-8 text, as the program's own interfaces take it.
  std::string text() const { return path_.u8string(); }

 private:
  std::filesystem::path path_;
};
