#include "shell/old_temporaries.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "shell/temporary_name.h"

namespace fs = std::filesystem;

void remove_old_temporaries(const std::string& folder) {
  // Longer than any save takes, however large the file or slow the disk.
  constexpr std::chrono::hours kOld(24);
  std::error_code error;
  const fs::path path = fs::u8path(folder.empty() ? "." : folder);
  fs::directory_iterator entries(path, error);
  if (error) return;
  const fs::file_time_type old = fs::file_time_type::clock::now() - kOld;
  for (const fs::directory_entry& entry : entries) {
    if (!is_temporary_name(entry.path().filename().u8string())) continue;
    if (!fs::is_regular_file(entry.symlink_status(error)) || error) continue;
    const fs::file_time_type written = fs::last_write_time(entry.path(), error);
    if (!error && written < old) fs::remove(entry.path(), error);
  }
}
