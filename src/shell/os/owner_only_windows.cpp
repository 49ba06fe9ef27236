// A file of this user alone on Windows: a protected DACL that allows this
// user and SYSTEM (which can read every file anyway) and nobody else, so
// that neither the folder's other users nor its Administrators entry reach
// it. A file counts as open to others while its DACL allows any other SID,
// or while it has no DACL at all (everyone may do everything).
#include "shell/os/owner_only.h"

#include <windows.h>
#include <aclapi.h>

#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "shell/os/long_path_windows.h"
#include "shell/os/owner_only_windows.h"
#include "shell/os/unique_handle_windows.h"
#include "shell/os/user_sid_windows.h"
#include "shell/os/utf16_windows.h"

namespace {

// The SID of this process's user.
PSID own_sid() {
  const std::vector<char>& sid = own_user_sid();
  if (sid.empty()) throw std::runtime_error("the program's user cannot be found");
  return const_cast<char*>(sid.data());
}

// Whether `dacl` lets anyone but this user and SYSTEM in. Entries that only
// pass on to children (INHERIT_ONLY_ACE) grant nothing on the file itself.
bool others_allowed(PACL dacl, PSID user) {
  if (dacl == nullptr) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return true;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
      continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return true;  // not ours to judge: open
    PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
    if (!EqualSid(sid, user) && !IsWellKnownSid(sid, WinLocalSystemSid)) return true;
  }
  return false;
}

}  // namespace

OwnerOnlyDescriptor::OwnerOnlyDescriptor() {
  const auto check = [](BOOL done) {
    if (!done)
      throw std::runtime_error(std::system_category().message(static_cast<int>(GetLastError())));
  };
  PSID user = own_sid();
  DWORD system[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];
  DWORD system_size = sizeof system;
  check(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size));
  const DWORD size =
      sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user) + GetLengthSid(system);
  acl_.assign(size / sizeof(DWORD) + 1, 0);
  check(InitializeAcl(dacl(), static_cast<DWORD>(acl_.size() * sizeof(DWORD)), ACL_REVISION));
  check(AddAccessAllowedAce(dacl(), ACL_REVISION, FILE_ALL_ACCESS, system));
  check(AddAccessAllowedAce(dacl(), ACL_REVISION, FILE_ALL_ACCESS, user));
  check(InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION));
  check(SetSecurityDescriptorDacl(&descriptor_, TRUE, dacl(), FALSE));
  check(SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
}

// Whether the file's DACL, read afresh, lets others in; nullopt when it
// cannot be read.
std::optional<bool> open_to_others(const std::wstring& name) {
  PACL dacl = nullptr;  // points into `current`
  LocalMemory<PSECURITY_DESCRIPTOR> current;
  if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, current.receive()) != ERROR_SUCCESS)
    return std::nullopt;
  return others_allowed(dacl, own_sid());
}

OwnerOnly make_owner_only(const std::string& path) {
  try {
    const std::wstring name = long_path(to_utf16(path));
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return OwnerOnly::already;
    const std::optional<bool> before = open_to_others(name);
    if (before == false) return OwnerOnly::already;
    // SetFileSecurityW sets the descriptor as it is, SE_DACL_PROTECTED
    // included; Wine 8 ignores SetNamedSecurityInfoW on an existing file.
    // What the file says afterwards decides, not the call's answer.
    OwnerOnlyDescriptor wanted;
    SetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, wanted.descriptor());
    return open_to_others(name) == false ? OwnerOnly::tightened : OwnerOnly::failed;
  } catch (const std::exception&) {
    return OwnerOnly::failed;  // no UTF-8 path, or no user to grant the file to
  }
}
