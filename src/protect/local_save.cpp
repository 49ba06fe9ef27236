#include "protect/local_save.h"

#include <filesystem>

#include "shell/old_temporaries.h"
#include "shell/write_lock.h"

void save_file(FileSystem& fs, const std::string& final_path, const std::string& bytes) {
  // First, so that the space old leftovers hold is free for this file.
  remove_old_temporaries(std::filesystem::u8path(final_path).parent_path().u8string());
  const auto shutdown_held_off = hold_off_shutdown();
  fs.write(final_path, bytes, write_option::keep_read_only);
}
