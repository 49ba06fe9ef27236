// The file system of POSIX systems (the development and test machines).
#include "shell/os/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "shell/os/temporary_name.h"
#include "shell/os/unique_fd_posix.h"

namespace {

[[noreturn]] void fail(int error, const std::string& path) {
  throw std::runtime_error(std::generic_category().message(error) + ": " + path);
}

// Removes the file when it goes out of scope; a name already moved away
// is simply not there any more.
struct RemoveOnExit {
  const std::string& path;
  ~RemoveOnExit() { ::unlink(path.c_str()); }
};

void write_all(int fd, const std::string& bytes, const std::string& path) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno, path);
    done += static_cast<size_t>(n);
  }
}

// A new file without a name in the folder of `path`, or none where the file
// system (or the kernel) has none such. A process killed while it writes
// leaves nothing behind: the file has no name until it is complete.
UniqueFd create_unnamed(const std::string& path, mode_t mode) {
#ifdef O_TMPFILE
  const std::string folder = folder_part(path, "/");
  UniqueFd fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (fd) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(errno, path);
#endif
  return UniqueFd();
}

// Gives the unnamed file `fd` the name `path`; false, with errno set, when
// that cannot be done (EEXIST: something is there already).
bool link_unnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // No /proc: the descriptor itself, which needs CAP_DAC_READ_SEARCH.
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

void flush(int fd, const std::string& path) {
  if (::fsync(fd) != 0) fail(errno, path);
}

// A new file `path` holding `content`, already on the disk, so that the name
// it takes later never points at a half-written file after a crash. It is
// returned open: while a descriptor leads to it, the sweep of old
// temporaries (old_temporaries.h) that another save into the same folder
// runs leaves it alone, so it is to be closed only once it has its name.
UniqueFd create_flushed(const std::string& path, const std::string& content, mode_t mode) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!file) fail(errno, path);
  try {
    write_all(file.get(), content, path);
    flush(file.get(), path);  // reports a failed write, which no later close then can
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
  return file;
}

// Fails when a file at `path` may not be written. The mode bits are asked
// first: access() lets root write a file that nobody may write.
void refuse_read_only(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    fail(errno, path);
  }
  if (!S_ISDIR(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    fail(EACCES, path);
  if (::access(path.c_str(), W_OK) != 0) fail(errno, path);
}

class PosixFileSystem : public FileSystem {
 public:
  std::optional<std::string> read(const std::string& path) override {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file && errno == ENOENT) return std::nullopt;
    if (!file) fail(errno, path);
    std::string content;
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(errno, path);
      if (n == 0) return content;
      content.append(buffer, static_cast<size_t>(n));
    }
  }

  bool is_directory(const std::string& path) override {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  bool write(const std::string& path, const std::string& content, unsigned options) override {
    const mode_t mode = options & write_option::owner_only ? 0600 : 0666;
    const UniqueFd unnamed = create_unnamed(path, mode);
    if (unnamed) return write_unnamed(unnamed.get(), path, content, options);
    const std::string temporary = temporary_beside(path, "/");
    const UniqueFd held = create_flushed(temporary, content, mode);
    const RemoveOnExit cleanup{temporary};
    if (options & write_option::create_once) {
      // link() never replaces an existing file, unlike rename().
      if (::link(temporary.c_str(), path.c_str()) == 0) return true;
      if (errno == EEXIST) return false;
      fail(errno, path);
    }
    // rename() needs only the folder's permission, so it would replace a
    // file that its owner made read-only.
    if (options & write_option::keep_read_only) refuse_read_only(path);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno, path);
    return true;
  }

 private:
  // write() through the unnamed file `fd`, which is closed afterwards.
  static bool write_unnamed(int fd, const std::string& path, const std::string& content,
                            unsigned options) {
    write_all(fd, content, path);
    flush(fd, path);
    if (options & write_option::create_once) {
      if (link_unnamed(fd, path)) return true;
      if (errno == EEXIST) return false;
      fail(errno, path);
    }
    if (options & write_option::keep_read_only) refuse_read_only(path);
    // A link never replaces a file, so the complete file takes a temporary
    // name for the moment of the rename.
    const std::string temporary = temporary_beside(path, "/");
    if (!link_unnamed(fd, temporary)) fail(errno, path);
    const RemoveOnExit cleanup{temporary};
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno, path);
    return true;
  }
};

}  // namespace

FileSystem& local_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}
