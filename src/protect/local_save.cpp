#include "protect/local_save.h"

#include <cstdio>
#include <random>

#include "shell/dirs.h"
#include "shell/write_lock.h"

namespace {

// Hidden and short, so it fits wherever the final name fits; random, so
// concurrent saves into one folder never meet.
std::string temporary_name() {
  std::random_device random;
  char name[40];
  std::snprintf(name, sizeof name, ".protetto-%08x%08x.tmp", random(), random());
  return name;
}

}  // namespace

void save_file(FileSystem& fs, const std::string& folder, const std::string& final_path,
               const std::string& bytes) {
  const auto shutdown_held_off = hold_off_shutdown();
  const std::string temporary = join_path(folder, temporary_name());
  fs.create_file(temporary, bytes);
  try {
    fs.replace_file(temporary, final_path);
  } catch (...) {
    fs.remove_file(temporary);
    throw;
  }
}
