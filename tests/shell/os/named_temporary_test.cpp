// A file written where the folder's file system has no unnamed files
// (O_TMPFILE: most FUSE mounts, and every file system that open(2) does not
// list as having them) goes through a named temporary:
// another save into the same folder sweeps that folder of old temporaries
// first, and must never take this one, still being named, for one of them.
//
// This executable stands in for the C library's open, rename and link (the
// program's own code, linked in statically, calls these): open refuses
// unnamed files as such a file system does, and rename and link first run
// the sweep, at the moment another save could.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <functional>
#include <set>
#include <string>

#include "shell/os/file_system.h"
#include "shell/os/old_temporaries.h"
#include "support/temp_folder.h"

namespace {

std::function<void()> before_naming;

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int open_refusing_unnamed(const char* path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  using Open = int (*)(const char*, int, ...);
  return real<Open>("open")(path, flags, mode);
}

}  // namespace

extern "C" {

// Under _FILE_OFFSET_BITS=64 the headers name this open64, as the calls.
int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  return open_refusing_unnamed(path, flags, mode);
}

int rename(const char* from, const char* to) {
  if (before_naming) before_naming();
  using Rename = int (*)(const char*, const char*);
  return real<Rename>("rename")(from, to);
}

int link(const char* from, const char* to) {
  if (before_naming) before_naming();
  using Link = int (*)(const char*, const char*);
  return real<Link>("link")(from, to);
}

}  // extern "C"

TEST(NamedTemporary, IsNeverSweptBeforeItHasItsName) {
  for (const unsigned options : {0u, write_option::create_once, write_option::keep_read_only}) {
    TempFolder folder;
    const std::string target = folder.file("copia.pdf");
    before_naming = [&folder] { remove_old_temporaries(folder.path().u8string()); };
    bool written = false;
    EXPECT_NO_THROW(written = local_file_system().write(target, "contenuto", options))
        << "options " << options;
    before_naming = nullptr;
    EXPECT_TRUE(written) << "options " << options;
    EXPECT_EQ(TempFolder::read(target), "contenuto") << "options " << options;
    EXPECT_EQ(folder.entries(), std::set<std::string>{"copia.pdf"}) << "options " << options;
  }
}
