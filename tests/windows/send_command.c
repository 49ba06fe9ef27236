/* Sends the program's notification-area window the WM_COMMAND that an item
 * of its menu sends: the menu's own message, without a mouse. Finds the
 * window first (waiting up to 30 s for it), then waits for a line on stdin,
 * so that a test can have the message sent at a moment of its choosing.
 * Exit status 0 once posted, 1 when no such window came.
 *
 * Usage: send_command.exe WINDOW_CLASS COMMAND_ID */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HWND window = NULL;
  for (int i = 0; i < 300 && !window; ++i) {
    window = FindWindowW(argv[1], NULL);
    if (!window) Sleep(100);
  }
  if (!window) return 1;
  puts("ready");
  fflush(stdout);
  char line[16];
  if (!fgets(line, sizeof line, stdin)) return 1;
  return PostMessageW(window, WM_COMMAND, (WPARAM)_wtoi(argv[2]), 0) ? 0 : 1;
}
