#include "shell/os/exe_dir.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "shell/os/utf16_windows.h"

std::string executable_dir() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw std::runtime_error("GetModuleFileNameW failed");
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // the name was cut short
  }
  return to_utf8(path.substr(0, path.find_last_of(L"\\/")));
}
