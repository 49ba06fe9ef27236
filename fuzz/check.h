// check(): a property that must hold for every input of a fuzz target.
//
// A broken property aborts, which libFuzzer records as a crash with the
// input that caused it. Single-threaded, like the targets.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)
