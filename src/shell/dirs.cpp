#include "shell/dirs.h"

namespace {
Dirs g_dirs;
}

void init_dirs(const std::string& base_dir, const std::string& resource_dir) {
  g_dirs.base_dir = base_dir;
  g_dirs.resource_dir = resource_dir;
  g_dirs.settings_file = join_path(base_dir, "settings.json");
  g_dirs.template_folder = join_path(resource_dir, "templates");
  g_dirs.static_folder = join_path(resource_dir, "static");
}

const Dirs& dirs() { return g_dirs; }

std::string join_path(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  const bool ends_with_separator =
      !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  const char separator = '\\';
#else
  const bool ends_with_separator = !folder.empty() && folder.back() == '/';
  const char separator = '/';
#endif
  if (folder.empty() || ends_with_separator) return folder + name;
  return folder + separator + name;
}
