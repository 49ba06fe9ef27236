// file_system: the few file operations the local save needs, behind an
// interface so that tests can put a double in place of the disk.
//
// Paths are UTF-8 text. The real implementation (file_system_posix.cpp,
// file_system_windows.cpp) keeps no state and is safe on any thread.
// Failures throw std::runtime_error carrying the system's own message and
// the path concerned.
#pragma once

#include <string>

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether `path` names an existing directory; whatever prevents the
  // answer counts as no. Never throws.
  virtual bool is_directory(const std::string& path) = 0;

  // Creates `path`, which must not exist yet, writes `bytes` into it, flushes
  // it to the disk and closes it. A file it created and could not finish is
  // removed before the failure is thrown.
  virtual void create_file(const std::string& path, const std::string& bytes) = 0;

  // Renames `from` to `to`, replacing a file `to` at once. A file `to` that
  // may not be written is not replaced.
  virtual void replace_file(const std::string& from, const std::string& to) = 0;

  // Removes the file `path` if it is there. Never throws.
  virtual void remove_file(const std::string& path) = 0;
};

// The computer's own file system.
FileSystem& local_file_system();
