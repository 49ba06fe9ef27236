// The file system of POSIX systems (the development and test machines).
#include "protect/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(int error, const std::string& path) {
  throw std::runtime_error(std::string(std::strerror(error)) + ": " + path);
}

void write_all(int fd, const std::string& bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno, path);
    done += static_cast<std::size_t>(n);
  }
}

class PosixFileSystem : public FileSystem {
 public:
  bool is_directory(const std::string& path) override {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  void create_file(const std::string& path, const std::string& bytes) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail(errno, path);
    try {
      write_all(fd, bytes, path);
      // Data on the disk before the rename, so the name never points at a
      // half-written file after a crash.
      if (::fsync(fd) != 0) fail(errno, path);
    } catch (...) {
      ::close(fd);
      ::unlink(path.c_str());
      throw;
    }
    if (::close(fd) != 0) {
      const int error = errno;
      ::unlink(path.c_str());
      fail(error, path);
    }
  }

  void replace_file(const std::string& from, const std::string& to) override {
    // rename() needs only the folder's permission; a file the user made
    // read-only must stay, as it would if it were opened for writing.
    if (::access(to.c_str(), W_OK) != 0 && errno != ENOENT) fail(errno, to);
    if (::rename(from.c_str(), to.c_str()) != 0) fail(errno, to);
  }

  void remove_file(const std::string& path) override { ::unlink(path.c_str()); }
};

}  // namespace

FileSystem& local_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}
