#include "shell/temporary_name.h"

#include <cstdio>
#include <random>

std::string temporary_name() {
  std::random_device random;
  char name[40];
  std::snprintf(name, sizeof name, ".proteggipdf-%08x%08x.tmp", random(), random());
  return name;
}

std::string temporary_beside(const std::string& path, const char* separators) {
  const size_t end = path.find_last_of(separators);
  const std::string folder = end == std::string::npos ? "" : path.substr(0, end + 1);
  return folder + temporary_name();
}
