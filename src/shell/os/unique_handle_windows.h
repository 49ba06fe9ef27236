// The Windows handles the program holds, each owned by UniqueHandle: kernel
// objects (CloseHandle), COM interfaces (Release), windows, menus and icons
// (DestroyWindow, DestroyMenu, DestroyIcon) and blocks that the system
// allocated for its answer (LocalFree, CoTaskMemFree).
#pragma once

#include <windows.h>
#include <objbase.h>

#include "shell/os/unique_handle.h"

// A process, token or file. Some calls answer failure with nullptr
// (OpenProcess), others with INVALID_HANDLE_VALUE (CreateFileW): neither is
// closed.
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value empty() noexcept { return nullptr; }
  static bool valid(Value h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void free(Value h) noexcept { CloseHandle(h); }
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

template <typename Interface>
struct ComTraits {
  using Value = Interface*;
  static Value empty() noexcept { return nullptr; }
  static bool valid(Value p) noexcept { return p != nullptr; }
  static void free(Value p) noexcept { p->Release(); }
};
// A COM interface pointer of ours, one reference: ComPtr<IShellItem>.
template <typename Interface>
using ComPtr = UniqueHandle<ComTraits<Interface>>;

// An object of the user interface, destroyed by the function of its kind
// on the thread that made it (a window can be destroyed by no other).
template <typename Handle, auto Destroy>
struct UserObjectTraits {
  using Value = Handle;
  static Value empty() noexcept { return nullptr; }
  static bool valid(Value h) noexcept { return h != nullptr; }
  static void free(Value h) noexcept { Destroy(h); }
};
using UniqueWindow = UniqueHandle<UserObjectTraits<HWND, DestroyWindow>>;
using UniqueMenu = UniqueHandle<UserObjectTraits<HMENU, DestroyMenu>>;
// One loaded without LR_SHARED (LoadImageW), which is the caller's to destroy.
using UniqueIcon = UniqueHandle<UserObjectTraits<HICON, DestroyIcon>>;

// Memory the system allocated for its answer, freed by the function that
// goes with its allocator.
template <typename Pointer, auto Free>
struct SystemMemoryTraits {
  using Value = Pointer;
  static Value empty() noexcept { return nullptr; }
  static bool valid(Value p) noexcept { return p != nullptr; }
  static void free(Value p) noexcept { Free(p); }
};
// LocalAlloc's (FormatMessageW, GetNamedSecurityInfoW).
template <typename Pointer>
using LocalMemory = UniqueHandle<SystemMemoryTraits<Pointer, LocalFree>>;
// CoTaskMemAlloc's (SHGetKnownFolderPath, IShellItem::GetDisplayName).
template <typename Pointer>
using CoTaskMemory = UniqueHandle<SystemMemoryTraits<Pointer, CoTaskMemFree>>;
