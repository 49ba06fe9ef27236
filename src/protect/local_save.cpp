#include "protect/local_save.h"

#include "shell/write_lock.h"

void save_file(FileSystem& fs, const std::string& final_path, const std::string& bytes) {
  const auto shutdown_held_off = hold_off_shutdown();
  fs.write(final_path, bytes, write_option::keep_read_only);
}
