// %LOCALAPPDATA%, the user's local (not roaming) application data.
#include "shell/os/user_folder.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>
#include <system_error>

#include "shell/os/utf16_windows.h"

std::string user_data_folder() {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path);
  if (FAILED(result)) {
    CoTaskMemFree(path);
    throw std::runtime_error(std::system_category().message(result));
  }
  const std::string folder = to_utf8(path);
  CoTaskMemFree(path);
  return folder;
}
