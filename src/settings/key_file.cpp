#include "settings/key_file.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "settings/fernet.h"
#include "settings/files.h"
#include "shell/write_lock.h"

std::string read_or_create_key_file(const std::string& path) {
  if (std::optional<std::string> key = read_file(path)) return *key;
  {
    const auto no_shutdown = hold_off_shutdown();
    // When another request got there first, its key stands and ours is dropped.
    create_file_once(path, Fernet::generate_key());
  }
  if (std::optional<std::string> key = read_file(path)) return *key;
  throw std::system_error(ENOENT, std::generic_category());
}
