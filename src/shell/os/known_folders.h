// The folders the operating system names for this program: where its
// executable lies and where a user's program data goes.
//
// One file per system (known_folders_posix.cpp, known_folders_windows.cpp).
// Asked afresh at each call; safe on any thread.
#pragma once

#include <string>

// The folder of the running executable, asked of the operating system
// (never derived from the working directory or argv[0]). Absolute path,
// UTF-8. Throws std::runtime_error when the OS cannot say.
std::string executable_dir();

// The per-user folder where a program keeps data of its own that can be
// made again (Windows: the user's local application data; POSIX: the
// user's cache folder). Absolute path, UTF-8; the folder may not exist yet.
// Throws std::runtime_error when the system cannot say.
std::string user_data_folder();
