// The end of the program: after the file writes under way, at once.
//
// Safe on any thread; of two callers at once, the first ends the process
// and the second waits for that.
#pragma once

// Waits for the writes under way (shutdown_lock.h), ends the child processes
// and removes the tray icon, then ends the process at once with `status`:
// no exit handlers, no teardown.
[[noreturn]] void end_process(int status);
