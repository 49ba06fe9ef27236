#include "shell/os/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>
#include <system_error>

#include "shell/os/unique_handle_windows.h"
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

// %LOCALAPPDATA%, the user's local (not roaming) application data.
std::string user_data_folder() {
  // The path is freed on failure too, as SHGetKnownFolderPath asks.
  CoTaskMemory<wchar_t*> path;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, path.receive());
  if (FAILED(result)) throw std::runtime_error(std::system_category().message(result));
  return to_utf8(path.get());
}
