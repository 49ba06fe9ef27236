// local_save: writes the protected PDF into the user's folder.
//
// Safe on any thread. Two requests that save the same name into the same
// folder at once each write their own temporary file; the last rename wins,
// and the file at that name is always one of the two, whole.
#pragma once

#include <string>

#include "protect/file_system.h"

// Writes `bytes` to `final_path` (in `folder`) so that no half-written file is
// ever found there: a temporary file in `folder` first, renamed over
// `final_path` at the end, replacing an existing file without notice. On
// failure the temporary file is removed and the failure rethrown. Holds off
// the end of the process while it writes.
void save_file(FileSystem& fs, const std::string& folder, const std::string& final_path,
               const std::string& bytes);
