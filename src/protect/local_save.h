// local_save: writes the protected PDF into the user's folder.
//
// Safe on any thread. Two requests that save the same name into the same
// folder at once each write their own temporary file; the later one stands,
// and the file at that name is always one of the two, whole.
#pragma once

#include <string>

#include "shell/os/file_system.h"

// Writes `bytes` to `final_path` whole or not at all, replacing an existing
// file without notice, unless that file is read-only: then the save fails
// and the file stays. Failures throw std::runtime_error "<text>: <path>".
// Holds off the end of the process while it writes. Removes from the folder,
// first, the temporary files of saves cut short more than a day ago.
void save_file(FileSystem& fs, const std::string& final_path, const std::string& bytes);
