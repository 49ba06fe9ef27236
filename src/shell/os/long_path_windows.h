// Paths past MAX_PATH for the Windows API: the extended-length form
// ("\\?\C:\..." and "\\?\UNC\server\share\..."), which the wide-character
// file functions take up to about 32,767 characters whatever the system's
// long-path setting. Shorter paths keep their ordinary form, with its
// ordinary rules for names.
//
// Header-only, beside utf16_windows.h; pure functions apart from
// GetFullPathNameW, safe on any thread.
#pragma once

#include <windows.h>

#include <string>

// CreateDirectoryW's limit, the lowest of the file functions (MAX_PATH less
// room for an 8.3 file name).
constexpr size_t kLongPathFrom = MAX_PATH - 12;

// `full_path` (absolute, with backslashes, as GetFullPathNameW gives it) in
// its extended-length form when it is long; a path in that form already, a
// device path or a relative one is left as it is.
inline std::wstring extended_length_form(const std::wstring& full_path) {
  if (full_path.size() < kLongPathFrom) return full_path;
  if (full_path.rfind(L"\\\\?\\", 0) == 0 || full_path.rfind(L"\\\\.\\", 0) == 0) return full_path;
  if (full_path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full_path.substr(2);
  const bool drive = full_path.size() >= 3 && full_path[1] == L':' && full_path[2] == L'\\' &&
                     ((full_path[0] >= L'A' && full_path[0] <= L'Z') ||
                      (full_path[0] >= L'a' && full_path[0] <= L'z'));
  return drive ? L"\\\\?\\" + full_path : full_path;
}

// `path` made whole by the system (slashes turned, "." and ".." resolved,
// as the extended-length form would not) and then as extended_length_form
// gives it. A path the system cannot make whole is left as it is.
inline std::wstring long_path(const std::wstring& path) {
  if (path.size() < kLongPathFrom) return path;
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (n == 0 || n >= size) return path;
  full.resize(n);
  return extended_length_form(full);
}
