#include "shell/unpack_resources.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "shell/os/file_system.h"
#include "shell/os/old_temporaries.h"
#include "shell/os/temporary_name.h"

namespace fs = std::filesystem;

namespace {

// A virus scanner may hold a file of the new folder open for a moment, and
// Windows then refuses to rename the folder.
constexpr std::chrono::milliseconds kRenameRetryFor(2000);
constexpr std::chrono::milliseconds kRenameRetryEvery(50);

fs::path target_of(const ResourceFile& file, const fs::path& folder) {
  return folder / fs::u8path(file.path);
}

void write_file(const ResourceFile& file, const fs::path& folder) {
  const fs::path target = target_of(file, folder);
  fs::create_directories(target.parent_path());
  local_file_system().write(target.u8string(), std::string(file.content), 0);
}

void write_files(const ResourceBundle& bundle, const fs::path& folder) {
  fs::create_directory(folder);
  for (const ResourceFile& file : bundle.files) write_file(file, folder);
}

// Gives `temporary` the name `folder`, unless another unpacker got there
// first: its folder holds the same files.
void move_into_place(const fs::path& temporary, const fs::path& folder) {
  const auto give_up = std::chrono::steady_clock::now() + kRenameRetryFor;
  for (;;) {
    std::error_code error;
    fs::rename(temporary, folder, error);
    if (!error) return;
    if (fs::is_directory(folder)) {
      fs::remove_all(temporary, error);
      return;
    }
    if (std::chrono::steady_clock::now() >= give_up)
      throw fs::filesystem_error("rename", temporary, folder, error);
    std::this_thread::sleep_for(kRenameRetryEvery);
  }
}

// Whether `file` holds `content`: the size first, which tells most changes
// without reading, then every byte.
bool holds(const fs::path& file, std::string_view content) {
  std::error_code error;
  if (fs::file_size(file, error) != content.size() || error) return false;
  try {
    const std::optional<std::string> on_disk = local_file_system().read(file.u8string());
    return on_disk && *on_disk == content;
  } catch (const std::runtime_error&) {
    return false;  // unreadable: written again
  }
}

// Writes again each file of `bundle` that is missing from `folder` or
// differs from the embedded one, as a virus scanner's quarantine or an edit
// leaves it; a repair cut short leaves only temporary files, which go first.
void mend(const ResourceBundle& bundle, const fs::path& folder) {
  std::set<fs::path> cleared;
  for (const ResourceFile& file : bundle.files) {
    const fs::path target = target_of(file, folder);
    if (cleared.insert(target.parent_path()).second)
      remove_old_temporaries(target.parent_path().u8string());
    if (!holds(target, file.content)) write_file(file, folder);
  }
}

}  // namespace

std::string unpack_resources(const ResourceBundle& bundle, const std::string& parent) {
  const fs::path root = fs::u8path(parent);
  const fs::path folder = root / fs::u8path("risorse-" + std::string(bundle.hash));
  if (fs::is_directory(folder)) {
    mend(bundle, folder);
    return folder.u8string();
  }
  fs::create_directories(root);
  const fs::path temporary = root / fs::u8path(temporary_name());
  try {
    write_files(bundle, temporary);
    move_into_place(temporary, folder);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    throw;
  }
  return folder.u8string();
}
