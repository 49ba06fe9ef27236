// The file system of Windows, the product's platform. Paths arrive as UTF-8
// and go to the wide-character API, so any name the user sees works.
#include "protect/file_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "shell/utf16_windows.h"

namespace {

// The system's message for `error`, without its trailing line break.
std::string system_message(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer ? buffer : L"", n);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  return to_utf8(text);
}

[[noreturn]] void fail(DWORD error, const std::string& path) {
  throw std::runtime_error(system_message(error) + ": " + path);
}

void write_all(HANDLE file, const std::string& bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) fail(GetLastError(), path);
    done += written;
  }
}

class WindowsFileSystem : public FileSystem {
 public:
  bool is_directory(const std::string& path) override {
    try {
      const DWORD attributes = GetFileAttributesW(to_utf16(path).c_str());
      return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    } catch (const std::system_error&) {
      return false;  // a path that is no UTF-8 names no directory
    }
  }

  void create_file(const std::string& path, const std::string& bytes) override {
    const HANDLE file = CreateFileW(to_utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail(GetLastError(), path);
    try {
      write_all(file, bytes, path);
      // Data on the disk before the rename, so the name never points at a
      // half-written file after a crash.
      if (!FlushFileBuffers(file)) fail(GetLastError(), path);
    } catch (...) {
      CloseHandle(file);
      DeleteFileW(to_utf16(path).c_str());
      throw;
    }
    if (!CloseHandle(file)) {
      const DWORD error = GetLastError();
      DeleteFileW(to_utf16(path).c_str());
      fail(error, path);
    }
  }

  void replace_file(const std::string& from, const std::string& to) override {
    if (!MoveFileExW(to_utf16(from).c_str(), to_utf16(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      fail(GetLastError(), to);
  }

  void remove_file(const std::string& path) override { DeleteFileW(to_utf16(path).c_str()); }
};

}  // namespace

FileSystem& local_file_system() {
  static WindowsFileSystem file_system;
  return file_system;
}
