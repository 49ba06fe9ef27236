// The shutdown lock: a file write in progress holds off the end of the process.
//
// Any number of writers hold it at once; stop_writes waits until none does.
// Once stop_writes has begun, a write that has not started never starts, so
// writers following one another cannot keep the process alive, and the
// process (end_process.h) never ends in the middle of a write. Kept apart
// from the ending itself so that a writer depends on nothing but this lock.
// Thread-safe.
#pragma once

// Held by a writer for the whole of one file write (temporary file + rename).
// Not to be nested: a second hold in the same thread could wait for an end
// that waits for the first.
class ShutdownHold {
 public:
  ShutdownHold();
  ~ShutdownHold();
  ShutdownHold(const ShutdownHold&) = delete;
  ShutdownHold& operator=(const ShutdownHold&) = delete;
};

// Blocks for good once the end of the process has begun.
inline ShutdownHold hold_off_shutdown() { return ShutdownHold(); }

// Waits for the writes under way and returns with every later hold blocked
// for good: only the end of the process follows it. A second caller waits
// for good too, so that of two callers at once only the first goes on.
void stop_writes();
