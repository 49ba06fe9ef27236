#include "shell/unpack_resources.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "shell/os/file_system.h"
#include "shell/temporary_name.h"

namespace fs = std::filesystem;

namespace {

// A virus scanner may hold a file of the new folder open for a moment, and
// Windows then refuses to rename the folder.
constexpr std::chrono::milliseconds kRenameRetryFor(2000);
constexpr std::chrono::milliseconds kRenameRetryEvery(50);

void write_files(const ResourceBundle& bundle, const fs::path& folder) {
  fs::create_directory(folder);
  for (const ResourceFile& file : bundle.files) {
    const fs::path target = folder / fs::u8path(file.path);
    fs::create_directories(target.parent_path());
    local_file_system().write(target.u8string(), std::string(file.content), 0);
  }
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

}  // namespace

std::string unpack_resources(const ResourceBundle& bundle, const std::string& parent) {
  const fs::path root = fs::u8path(parent);
  const fs::path folder = root / fs::u8path("risorse-" + std::string(bundle.hash));
  if (fs::is_directory(folder)) return folder.u8string();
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
