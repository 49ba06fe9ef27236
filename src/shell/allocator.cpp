// allocator: every C++ allocation of the program goes to mimalloc.
//
// Protecting a PDF is mostly allocation: qpdf's many small objects for a
// document of thousands of pages, and a few buffers the size of the whole
// file (the upload, qpdf's copy of each stream, the protected copy). The
// system allocators return large buffers to the system and fault them in
// anew, or keep freed memory spread over many per-thread arenas; mimalloc
// reuses memory and keeps less of it after a burst of requests.
//
// On Linux, linking the shared mimalloc also replaces malloc and free for
// every library; on Windows, where a static mimalloc cannot replace the C
// runtime's malloc, the operators below still serve everything C++
// allocates. Large buffers go into 2 MB pages where the system gives them
// (Linux's transparent huge pages), so a 100 MB buffer costs fifty page
// faults instead of twenty-five thousand; elsewhere the option does nothing.
//
// Linked into the program and the benchmark's floor only, never into the
// sanitizer builds, whose own allocator checks every access.
#include <mimalloc-new-delete.h>
#include <mimalloc.h>

namespace {

struct LargePages {
  LargePages() { mi_option_enable(mi_option_large_os_pages); }
};

const LargePages large_pages;

}  // namespace
