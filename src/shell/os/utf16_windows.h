// UTF-8 <-> UTF-16 for the Windows API, which takes and gives wide text.
//
// Header-only, so that every *_windows.cpp file can use it without a library
// of its own. Pure functions; safe on any thread.
#pragma once

#include <windows.h>

#include <string>
#include <system_error>

// Refuses text that is no valid UTF-8 (std::system_error), so that a path
// never silently turns into another one.
inline std::wstring to_utf16(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                       static_cast<int>(utf8.size()), nullptr, 0);
  if (size == 0) throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      &wide[0], size);
  return wide;
}

inline std::string to_utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], size,
                      nullptr, nullptr);
  return utf8;
}
