// The name of the temporary file that a whole-or-nothing write puts beside
// its target. Pure function; safe on any thread.
#pragma once

#include <string>

// A path in the folder of `path` (everything up to its last character out of
// `separators`): hidden where a leading dot hides, short so that it fits
// wherever the final name fits, random so that concurrent writes into one
// folder never meet.
std::string temporary_beside(const std::string& path, const char* separators);
