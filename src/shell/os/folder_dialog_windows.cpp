// The folder dialog on Windows: the shell's IFileOpenDialog in folder mode,
// owned by a hidden top-level window, all on the calling thread.
#include "shell/os/folder_dialog.h"

#include <windows.h>
#include <shobjidl.h>

#include "shell/os/utf16_windows.h"

namespace {

// The chosen folder's file-system path, or "" when the user cancelled.
std::string pick_folder(HWND owner, const std::wstring& title) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialog)))) {
    return "";
  }
  std::string chosen;
  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(dialog->GetOptions(&options)) &&
      SUCCEEDED(dialog->SetOptions(options | FOS_PICKFOLDERS)) &&
      SUCCEEDED(dialog->SetTitle(title.c_str())) && SUCCEEDED(dialog->Show(owner))) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->GetResult(&item))) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        chosen = to_utf8(std::wstring(path));
        CoTaskMemFree(path);
      }
      item->Release();
    }
  }
  dialog->Release();
  return chosen;
}

}  // namespace

std::string show_folder_dialog(const std::string& title) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) return "";
  std::string chosen;
  // The owner keeps the dialog above the browser window. It is created
  // topmost and without WS_VISIBLE, so it is never shown; the predefined
  // STATIC class spares registering a window class.
  HWND owner = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  if (owner != nullptr) {
    chosen = pick_folder(owner, to_utf16(title));
    DestroyWindow(owner);
  }
  CoUninitialize();
  return chosen;
}
