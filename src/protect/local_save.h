// local_save: writes the protected PDF into the user's folder.
//
// Safe on any thread. Two requests that save the same name into the same
// folder at once each write their own temporary file; the later one stands,
// and the file at that name is always one of the two, whole.
#pragma once

#include <optional>
#include <string>

#include "shell/os/file_system.h"

// Writes `bytes` as `name` in `folder`, whole or not at all, and returns the
// file's path; nullopt, with nothing written, when `folder` is not an
// existing folder named by an absolute path (a relative one would be read
// against the working directory). An existing file is replaced without
// notice, unless it is read-only: then the save fails and the file stays.
// Failures of the write throw std::runtime_error "<text>: <path>". Holds off
// the end of the process while it writes. Removes from the folder, first,
// the temporary files of saves cut short more than a day ago.
std::optional<std::string> save_into_folder(FileSystem& fs, const std::string& folder,
                                            const std::string& name, const std::string& bytes);
