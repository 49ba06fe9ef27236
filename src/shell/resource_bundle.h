// The resources that travel inside the executable: every file of templates/
// and static/, generated at build time from the source tree by
// cmake/generate_resources.cmake. Constant data; safe on any thread.
#pragma once

#include <string_view>
#include <vector>

struct ResourceFile {
  std::string_view path;  // relative, '/' between the parts: "templates/index.html"
  std::string_view content;
};

struct ResourceBundle {
  // Hex digits of a hash over every path and content, so that two builds
  // with different resources never share the folder they unpack into.
  std::string_view hash;
  std::vector<ResourceFile> files;
};

// The bundle built into this executable.
const ResourceBundle& embedded_resources();
