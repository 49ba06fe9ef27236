#include "shell/os/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

std::string executable_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error(ec.message());
  return exe.parent_path().string();
}

// The cache folder in the user's home, which the password database names.
std::string user_data_folder() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
  if (error != 0) throw std::runtime_error(std::generic_category().message(error));
  if (found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0')
    throw std::runtime_error(std::generic_category().message(ENOENT));
  return std::string(found->pw_dir) + "/.cache";
}
