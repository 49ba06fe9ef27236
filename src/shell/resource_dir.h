// Where start-up finds templates/ and static/: beside the program, or
// unpacked from the executable into a per-user folder. The build picks one
// implementation (resource_dir_beside.cpp, resource_dir_unpacked.cpp) by its
// EMBED_RESOURCES option. Called by start-up only.
#pragma once

#include <string>

// resource_dir for a program in `base_dir`. Throws std::runtime_error when
// the folder cannot be made.
std::string find_resource_dir(const std::string& base_dir);
