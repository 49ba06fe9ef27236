#include "shell/os/exe_dir.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

std::string executable_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error(ec.message());
  return exe.parent_path().string();
}
