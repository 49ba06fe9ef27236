// The user a Windows process runs as, for the connection owner check and for
// the access rights of the program's own files. Safe on any thread.
#pragma once

#include <windows.h>

#include <vector>

#include "shell/os/unique_handle_windows.h"

// The SID of the user of `process` (a handle with
// PROCESS_QUERY_LIMITED_INFORMATION), as bytes of its own: TOKEN_USER's SID
// points into the buffer it is read into, so it is copied out. Empty when
// the token cannot be read.
inline std::vector<char> user_sid(HANDLE process) {
  UniqueKernelHandle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, token.receive())) return {};
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
    return {};
  PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  std::vector<char> copy(GetLengthSid(sid));
  if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
  return copy;
}

// The SID of this process's user, read once (empty when its token cannot
// be read).
inline const std::vector<char>& own_user_sid() {
  static const std::vector<char> own = user_sid(GetCurrentProcess());
  return own;
}
