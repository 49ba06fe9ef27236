// How a failure before the service listens reaches the user: one line on
// stderr (start_failure_posix.cpp); on Windows, where a program started
// from Explorer has no console, an Italian message box as well
// (start_failure_windows.cpp). Used by start-up on the main thread only.
#pragma once

#include <string>

// Whether another copy of the program already runs for this user; the
// first call marks this process as one for the copies started after it.
// Only Windows tells (a named object of the session); elsewhere false.
bool another_copy_runs();

// Tells the user `message` (what happened and what to do), followed by
// `reason`, the failing operation's own text; returns once the user has
// seen it.
void report_start_failure(const std::string& message, const std::string& reason);

// One line for whoever reads stderr, and nothing shown: the failure of a
// second copy, which opens the page of the first instead.
void note_start_failure(const std::string& reason);
