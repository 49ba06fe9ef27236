// The folder of the running executable, asked of the operating system
// (never derived from the working directory or argv[0]).
#pragma once

#include <string>

// Absolute path, UTF-8. Throws std::runtime_error when the OS cannot say.
std::string executable_dir();
