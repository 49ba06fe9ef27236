// The per-user folder where a program keeps data of its own that can be
// made again (Windows: the user's local application data; POSIX: the
// user's cache folder), asked of the operating system. One implementation
// per platform (user_folder_posix.cpp, user_folder_windows.cpp). Called by
// start-up only.
#pragma once

#include <string>

// Absolute path, UTF-8; the folder may not exist yet. Throws
// std::runtime_error when the system cannot say.
std::string user_data_folder();
