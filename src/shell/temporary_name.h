// The names of temporary files and folders: written under such a name, and
// renamed to the final one once complete. Safe on any thread.
#pragma once

#include <string>

// A file name that is hidden where a leading dot hides, short so that it
// fits wherever a final name fits, and random so that concurrent writers
// into one folder never meet.
std::string temporary_name();

// temporary_name() in the folder of `path` (everything up to its last
// character out of `separators`).
std::string temporary_beside(const std::string& path, const char* separators);
