// The file system of Windows, the product's platform. Paths arrive as UTF-8
// and go to the wide-character API, so any name the user sees works.
#include "protect/file_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <stdexcept>

namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                      nullptr, nullptr);
  return out;
}

// The system's message for `error`, without its trailing line break.
std::string system_message(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer ? buffer : L"", n);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  return utf8(text);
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
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  void create_file(const std::string& path, const std::string& bytes) override {
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail(GetLastError(), path);
    try {
      write_all(file, bytes, path);
      // Data on the disk before the rename, so the name never points at a
      // half-written file after a crash.
      if (!FlushFileBuffers(file)) fail(GetLastError(), path);
    } catch (...) {
      CloseHandle(file);
      DeleteFileW(wide(path).c_str());
      throw;
    }
    if (!CloseHandle(file)) {
      const DWORD error = GetLastError();
      DeleteFileW(wide(path).c_str());
      fail(error, path);
    }
  }

  void replace_file(const std::string& from, const std::string& to) override {
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      fail(GetLastError(), to);
  }

  void remove_file(const std::string& path) override { DeleteFileW(wide(path).c_str()); }
};

}  // namespace

FileSystem& local_file_system() {
  static WindowsFileSystem file_system;
  return file_system;
}
