#include "shell/web/static_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& root = temp_.path();
    fs::create_directories(root / "static" / "css");
    std::ofstream(root / "static" / "css" / "style.css") << "body{}";
    std::ofstream(root / "secret.key") << "outside";
    // The Windows build's standard library makes no symbolic links; there
    // the link cases go untested.
    std::error_code ec;
    fs::create_symlink(root / "secret.key", root / "static" / "link-out", ec);
    links_ = !ec;
    if (links_)
      fs::create_symlink(root / "static" / "css" / "style.css", root / "static" / "link-in.css");
  }
  std::string folder() const { return (temp_.path() / "static").u8string(); }
  TempFolder temp_;
  bool links_ = false;
};

TEST_F(StaticFilesTest, ServesRegularFilesInside) {
  EXPECT_TRUE(resolve_static(folder(), "css/style.css"));
  EXPECT_TRUE(resolve_static(folder(), "css//style.css"));
  if (links_) {
    EXPECT_TRUE(resolve_static(folder(), "link-in.css"));  // a link that stays inside
  }
}

TEST_F(StaticFilesTest, RefusesWhatIsNoFileInside) {
  const char* refused[] = {
      "",                         // the folder itself
      "css",                      // a directory
      "css/",                     // a directory
      "missing.js",               // nothing there
      "../secret.key",            // parent step
      "css/../../secret.key",     // parent step further down
      "..",                       // parent
      "link-out",                 // symlink pointing outside
      "css\\..\\..\\secret.key",  // backslashes
      "/etc/passwd",              // absolute
      "C:/Windows/win.ini",       // drive name
  };
  for (const char* path : refused) EXPECT_FALSE(resolve_static(folder(), path)) << path;
  EXPECT_FALSE(resolve_static(folder(), std::string("css/style.css\0x", 15)));
}

TEST(ContentType, ByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.css", "text/css; charset=utf-8"},
      {"a.JS", "text/javascript; charset=utf-8"},
      {"logo.png", "image/png"},
      {"x.svg", "image/svg+xml"},
      {"noext", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(content_type_for(name), type) << name;
}
