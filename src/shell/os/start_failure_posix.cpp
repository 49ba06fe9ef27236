#include "shell/os/start_failure.h"

#include <iostream>

bool another_copy_runs() { return false; }

void report_start_failure(const std::string& message, const std::string& reason) {
  std::cerr << message << " (" << reason << ")" << std::endl;
}

void note_start_failure(const std::string& reason) { std::cerr << reason << std::endl; }
