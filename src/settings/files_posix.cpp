#include "settings/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

[[noreturn]] void throw_errno() { throw std::system_error(errno, std::generic_category()); }

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

void write_all(int fd, const std::string& content) {
  for (size_t done = 0; done < content.size();) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno();
    done += static_cast<size_t>(n);
  }
}

// A temporary file beside `path` holding `content`, already on disk;
// removed when it goes out of scope.
class TempFile {
 public:
  TempFile(const std::string& path, const std::string& content) : name_(path + ".XXXXXX") {
    // mkstemp creates the file with mode 0600.
    const int fd = mkstemp(name_.data());
    if (fd < 0) throw_errno();
    try {
      Fd file{fd};
      write_all(file.fd, content);
      if (fsync(file.fd) != 0) throw_errno();
      file.fd = -1;
      if (close(fd) != 0) throw_errno();
    } catch (...) {
      unlink(name_.c_str());
      throw;
    }
  }
  ~TempFile() { unlink(name_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const char* name() const { return name_.c_str(); }

 private:
  std::string name_;
};

}  // namespace

std::optional<std::string> read_file(const std::string& path) {
  Fd file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0 && errno == ENOENT) return std::nullopt;
  if (file.fd < 0) throw_errno();
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno();
    if (n == 0) return content;
    content.append(buffer, static_cast<size_t>(n));
  }
}

void replace_file(const std::string& path, const std::string& content) {
  TempFile temp(path, content);
  if (rename(temp.name(), path.c_str()) != 0) throw_errno();
}

bool create_file_once(const std::string& path, const std::string& content) {
  TempFile temp(path, content);
  // link() never replaces an existing file, unlike rename().
  if (link(temp.name(), path.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  throw_errno();
}
