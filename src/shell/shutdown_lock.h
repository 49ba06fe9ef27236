// The shutdown lock: a file write in progress holds off the end of the process.
//
// Any number of writers hold it shared at once; end_process takes it
// exclusively, so the process never ends in the middle of a write. Thread-safe.
#pragma once

#include <shared_mutex>

// Held by a writer for the whole of one file write (temporary file + rename).
std::shared_lock<std::shared_mutex> hold_off_shutdown();

// Waits for writes under way, then ends the process at once with `status`:
// no exit handlers, no teardown.
[[noreturn]] void end_process(int status);
