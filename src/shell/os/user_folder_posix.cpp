// The cache folder in the user's home, which the password database names.
#include "shell/os/user_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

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
