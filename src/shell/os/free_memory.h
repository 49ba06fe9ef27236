// free_memory: gives free memory back to the system, as the program's
// allocator does it.
//
// Allocators keep freed memory for reuse and give it back only as later
// work of the same thread runs, so an idle program would keep the peak of
// its last work. The code that has just freed a request's memory calls
// give_back_free_memory() on the thread that freed it: as a memory claim
// ends, and as the PDF work lets go of an upload's objects, for work of at
// least kLargeWork bytes. Smaller work leaves its memory for the next request to
// reuse: giving it back after every request costs about a fifth of the
// requests a second on small files (8 clients protecting 200 pages).
//
// The program's allocator (allocator.cpp) sets the release once, by a
// static initialiser before main() runs; it is only read after. Without it
// (the sanitizer builds, unit tests) nothing is done. Header-only, so that
// the allocator and the code that calls it need no library of each other.
#pragma once

#include <cstddef>

inline constexpr std::size_t kLargeWork = 8 * 1024 * 1024;

inline void (*free_memory_release)() = nullptr;

inline void give_back_free_memory() {
  if (free_memory_release) free_memory_release();
}
