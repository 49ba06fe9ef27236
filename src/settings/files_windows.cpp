#include "settings/files.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "shell/utf16_windows.h"

namespace {

[[noreturn]] void throw_last_error() {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

// Closes the handle when it goes out of scope.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

void write_all(HANDLE h, const std::string& content) {
  for (size_t done = 0; done < content.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, content.data() + done, chunk, &written, nullptr)) throw_last_error();
    done += written;
  }
}

// A temporary file beside `path` holding `content`, already on disk;
// removed when it goes out of scope. It takes the access rights that its
// folder passes on to new files; no access list of its own is set.
class TempFile {
 public:
  TempFile(const std::wstring& path, const std::string& content)
      : name_(path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetCurrentThreadId()) + L".tmp") {
    // A thread writes one file at a time, so the name is its own; a stale
    // file of that name can only be left over from a crash.
    Handle file{CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) throw_last_error();
    try {
      write_all(file.h, content);
      if (!FlushFileBuffers(file.h)) throw_last_error();
      const HANDLE h = file.h;
      file.h = INVALID_HANDLE_VALUE;
      if (!CloseHandle(h)) throw_last_error();
    } catch (...) {
      if (file.h != INVALID_HANDLE_VALUE) CloseHandle(file.h);
      file.h = INVALID_HANDLE_VALUE;
      DeleteFileW(name_.c_str());
      throw;
    }
  }
  ~TempFile() { DeleteFileW(name_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const wchar_t* name() const { return name_.c_str(); }

 private:
  std::wstring name_;
};

}  // namespace

std::optional<std::string> read_file(const std::string& path) {
  // FILE_SHARE_DELETE lets a concurrent replace_file move its file over this one.
  Handle file{CreateFileW(to_utf16(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw_last_error();
  }
  std::string content;
  char buffer[8192];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.h, buffer, sizeof buffer, &n, nullptr)) throw_last_error();
    if (n == 0) return content;
    content.append(buffer, n);
  }
}

void replace_file(const std::string& path, const std::string& content) {
  const std::wstring target = to_utf16(path);
  TempFile temp(target, content);
  if (!MoveFileExW(temp.name(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw_last_error();
  }
}

bool create_file_once(const std::string& path, const std::string& content) {
  const std::wstring target = to_utf16(path);
  TempFile temp(target, content);
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
  if (MoveFileExW(temp.name(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  throw_last_error();
}
