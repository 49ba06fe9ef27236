#include "shell/os/dirs.h"

namespace {
Dirs g_dirs;
}

void init_dirs(const std::string& base_dir, const std::string& resource_dir) {
  g_dirs.base_dir = base_dir;
  g_dirs.resource_dir = resource_dir;
  g_dirs.settings_file = join_path(base_dir, "settings.json");
  g_dirs.key_file = join_path(base_dir, "secret.key");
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

bool is_absolute_path(const std::string& path) {
#ifdef _WIN32
  const auto separator = [&](size_t i) {
    return path.size() > i && (path[i] == '/' || path[i] == '\\');
  };
  const bool drive = path.size() >= 3 &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && separator(2);
  return drive || separator(0);
#else
  return !path.empty() && path[0] == '/';
#endif
}
