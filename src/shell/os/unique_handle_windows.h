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

// A handle or pointer that one function of the system frees: an object of
// the user interface, destroyed by the function of its kind on the thread
// that made it (a window can be destroyed by no other), or memory that the
// system allocated for its answer, freed by the function that goes with its
// allocator.
template <typename Handle, auto Free>
struct FreedByTraits {
  using Value = Handle;
  static Value empty() noexcept { return nullptr; }
  static bool valid(Value h) noexcept { return h != nullptr; }
  static void free(Value h) noexcept { Free(h); }
};
using UniqueWindow = UniqueHandle<FreedByTraits<HWND, DestroyWindow>>;
using UniqueMenu = UniqueHandle<FreedByTraits<HMENU, DestroyMenu>>;
// One loaded without LR_SHARED (LoadImageW), which is the caller's to destroy.
using UniqueIcon = UniqueHandle<FreedByTraits<HICON, DestroyIcon>>;

// LocalAlloc's (FormatMessageW, GetNamedSecurityInfoW).
template <typename Pointer>
using LocalMemory = UniqueHandle<FreedByTraits<Pointer, LocalFree>>;
// CoTaskMemAlloc's (SHGetKnownFolderPath, IShellItem::GetDisplayName).
template <typename Pointer>
using CoTaskMemory = UniqueHandle<FreedByTraits<Pointer, CoTaskMemFree>>;
