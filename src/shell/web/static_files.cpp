#include "shell/web/static_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <Poco/String.h>

namespace fs = std::filesystem;

namespace {

// Refuses what could name something outside the folder before the file
// system is asked: absolute paths, parent steps, backslashes, drive names.
bool plain_relative(const std::string& relative) {
  if (relative.empty() || relative.front() == '/') return false;
  if (relative.find_first_of(std::string("\\:\0", 3)) != std::string::npos) return false;
  std::istringstream parts(relative);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part == "..") return false;
  return true;
}

bool inside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p)
    if (p == path.end() || *r != *p) return false;
  return true;
}

}  // namespace

std::optional<std::string> resolve_static(const std::string& folder, const std::string& relative) {
  if (!plain_relative(relative)) return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::canonical(fs::u8path(folder), ec);
  if (ec) return std::nullopt;
  const fs::path file = fs::canonical(root / fs::u8path(relative), ec);
  if (ec || !inside(root, file) || !fs::is_regular_file(file, ec)) return std::nullopt;
  return file.u8string();
}

std::string content_type_for(const std::string& file_name) {
  static const std::pair<const char*, const char*> types[] = {
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
  };
  const std::string ext = Poco::toLower(fs::u8path(file_name).extension().u8string());
  for (const auto& [e, type] : types)
    if (ext == e) return type;
  return "application/octet-stream";
}

Reply serve_static(const std::string& folder, const std::string& relative) {
  const auto file = resolve_static(folder, relative);
  if (!file) return generic_error(404);
  std::ifstream in(fs::u8path(*file), std::ios::binary);
  if (!in) return generic_error(404);
  Reply reply;
  reply.content_type = content_type_for(*file);
  reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return reply;
}
