// A private base_dir for a fuzz target, so settings.json and secret.key of
// the target live in a fresh temporary folder instead of beside the binary.
//
// Called from LLVMFuzzerInitialize, before any input runs; libFuzzer runs
// inputs on one thread.
#pragma once

#include <string>

// Creates the folder, makes it base_dir and resource_dir, and returns it.
// Aborts when the folder cannot be made: the target cannot run without it.
std::string make_temp_base_dir();

// Writes `content` to `path` whole, replacing it; aborts on failure.
void write_whole_file(const std::string& path, const std::string& content);
