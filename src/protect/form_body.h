// form_body: the buffer a request body is read into, whole.
//
// A vector of bytes whose growth leaves the new bytes uninitialised: the
// body is received straight into it, and zero-filling a large upload first
// would write every byte twice. A plain value; one body, one thread.
#pragma once

#include <memory>
#include <vector>

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  // std::allocator's own rebind would give the container a plain allocator.
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  using std::allocator<T>::allocator;

  // Default construction only; every other construction is the usual one.
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
};

using FormBody = std::vector<char, UninitialisedAllocator<char>>;
