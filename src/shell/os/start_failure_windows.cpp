// The message box of a failed start, with the program's icon; the same text
// goes to stderr, which a console or Wine shows.
#include "shell/os/start_failure.h"

#include <windows.h>

#include <cstdio>

#include "shell/os/utf16_windows.h"

namespace {
// The program's icon in its resources (src/shell/windows/program.rc.in).
constexpr WORD kProgramIcon = 1;

void write_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}
}  // namespace

bool another_copy_runs() {
  // Held until the process ends; a Local\ name is one per Windows session.
  CreateMutexW(nullptr, FALSE, L"Local\\ProteggiPDF");
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

void report_start_failure(const std::string& message, const std::string& reason) {
  write_line(message + " (" + reason + ")");
  std::wstring text;
  try {
    text = to_utf16(message + "\n\n" + reason);
  } catch (const std::system_error&) {
    text = to_utf16(message);  // a reason that is no UTF-8 is left out
  }
  MSGBOXPARAMSW box = {};
  box.cbSize = sizeof box;
  box.hInstance = GetModuleHandleW(nullptr);
  box.lpszText = text.c_str();
  box.lpszCaption = L"Proteggi PDF";
  box.dwStyle = MB_OK | MB_USERICON | MB_SETFOREGROUND | MB_TOPMOST;
  box.lpszIcon = MAKEINTRESOURCEW(kProgramIcon);
  MessageBoxIndirectW(&box);
}

void note_start_failure(const std::string& reason) { write_line(reason); }
