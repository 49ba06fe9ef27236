// The notification-area icon (Shell_NotifyIconW) and its menu, owned by a
// hidden window of the main thread. Its menu sends the window WM_COMMAND
// with kOpenCommand or kCloseCommand, as a double click on the icon sends
// kOpenCommand.
//
// Every request to end from outside ends the program as "Chiudi Proteggi
// PDF" does, through the close_program that run_tray was given: WM_CLOSE
// (what taskkill without /f sends to the process's top-level windows) and
// the end of the Windows session (WM_ENDSESSION, after a
// WM_QUERYENDSESSION that never holds it up). The icon goes with the
// process. When Explorer starts again it asks for the icons afresh
// ("TaskbarCreated"). The window, its icon and the menu are each held by
// their UniqueHandle, so none is left behind should a step throw.
#include "shell/os/tray.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "shell/os/service_port.h"
#include "shell/os/unique_handle_windows.h"

namespace {

// The window's class, which also lets a test find the window.
constexpr wchar_t kWindowClass[] = L"ProteggiPDF.Tray";
constexpr UINT kIconMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr WORD kOpenCommand = 1;
constexpr WORD kCloseCommand = 2;
// The program's icon in its resources (src/shell/windows/program.rc.in).
constexpr WORD kProgramIcon = 1;

void (*g_open_page)() = nullptr;
void (*g_close_program)() = nullptr;
UINT g_taskbar_created = 0;
// Loaded once and shown again each time Explorer asks for the icons afresh;
// the notification area uses it for as long as the process lives.
UniqueIcon g_icon;
// The window that owns the icon, once the icon is shown.
std::atomic<HWND> g_icon_window{nullptr};

NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

void add_icon(HWND window) {
  NOTIFYICONDATAW data = icon_data(window);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kIconMessage;
  data.hIcon = g_icon.get();
  const std::wstring tip = L"Proteggi PDF \u2013 http://127.0.0.1:" + std::to_wstring(kServicePort);
  lstrcpynW(data.szTip, tip.c_str(), sizeof data.szTip / sizeof data.szTip[0]);
  if (Shell_NotifyIconW(NIM_ADD, &data)) g_icon_window = window;
}

void show_menu(HWND window) {
  const UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;
  AppendMenuW(menu.get(), MF_STRING, kOpenCommand, L"Apri Proteggi PDF");
  AppendMenuW(menu.get(), MF_STRING, kCloseCommand, L"Chiudi Proteggi PDF");
  SetMenuDefaultItem(menu.get(), kOpenCommand, FALSE);
  POINT at;
  GetCursorPos(&at);
  // Without the foreground the menu would not close on a click elsewhere.
  SetForegroundWindow(window);
  TrackPopupMenu(menu.get(), TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, 0, window, nullptr);
  PostMessageW(window, WM_NULL, 0, 0);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kIconMessage) {
    if (lparam == WM_RBUTTONUP || lparam == WM_CONTEXTMENU) show_menu(window);
    if (lparam == WM_LBUTTONDBLCLK) PostMessageW(window, WM_COMMAND, kOpenCommand, 0);
    return 0;
  }
  if (message == WM_COMMAND) {
    if (LOWORD(wparam) == kOpenCommand) g_open_page();
    if (LOWORD(wparam) == kCloseCommand) g_close_program();
    return 0;
  }
  if (message == WM_QUERYENDSESSION) return TRUE;
  if (message == WM_CLOSE || (message == WM_ENDSESSION && wparam)) g_close_program();
  if (message == g_taskbar_created && message != 0) {
    add_icon(window);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

[[noreturn]] void wait_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace

void run_tray(void (*open_page)(), void (*close_program)()) {
  g_open_page = open_page;
  g_close_program = close_program;
  g_taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  RegisterClassW(&window_class);
  // Without LR_SHARED: an icon of the program's own, destroyed by its owner.
  g_icon.reset(static_cast<HICON>(LoadImageW(window_class.hInstance, MAKEINTRESOURCEW(kProgramIcon),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0)));
  // A top-level window that is never shown: the menu needs one that can
  // take the foreground, which a message-only window cannot.
  const UniqueWindow window(CreateWindowExW(0, kWindowClass, L"Proteggi PDF", WS_OVERLAPPED, 0, 0,
                                            0, 0, nullptr, nullptr, window_class.hInstance,
                                            nullptr));
  if (!window) wait_forever();  // the service runs on without an icon
  add_icon(window.get());
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  wait_forever();
}

void remove_tray() {
  HWND window = g_icon_window.exchange(nullptr);
  if (!window) return;
  NOTIFYICONDATAW data = icon_data(window);
  Shell_NotifyIconW(NIM_DELETE, &data);
}
