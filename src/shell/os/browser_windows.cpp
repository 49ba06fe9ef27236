#include "shell/browser.h"

#include <windows.h>
#include <shellapi.h>

#include "shell/os/utf16_windows.h"

void open_url(const std::string& url) {
  ShellExecuteW(nullptr, L"open", to_utf16(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
