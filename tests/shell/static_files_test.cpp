#include "shell/static_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("static-test-" + std::to_string(getpid()));
    fs::create_directories(root_ / "static" / "css");
    std::ofstream(root_ / "static" / "css" / "style.css") << "body{}";
    std::ofstream(root_ / "secret.key") << "outside";
    fs::create_symlink(root_ / "secret.key", root_ / "static" / "link-out");
    fs::create_symlink(root_ / "static" / "css" / "style.css", root_ / "static" / "link-in.css");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string folder() const { return (root_ / "static").string(); }
  fs::path root_;
};

TEST_F(StaticFilesTest, ServesRegularFilesInside) {
  EXPECT_TRUE(resolve_static(folder(), "css/style.css"));
  EXPECT_TRUE(resolve_static(folder(), "css//style.css"));
  EXPECT_TRUE(resolve_static(folder(), "link-in.css"));  // a link that stays inside
}

TEST_F(StaticFilesTest, RefusesWhatIsNoFileInside) {
  const char* refused[] = {
      "",                     // the folder itself
      "css",                  // a directory
      "css/",                 // a directory
      "missing.js",           // nothing there
      "../secret.key",        // parent step
      "css/../../secret.key", // parent step further down
      "..",                   // parent
      "link-out",             // symlink pointing outside
      "css\\..\\..\\secret.key",  // backslashes
      "/etc/passwd",          // absolute
      "C:/Windows/win.ini",   // drive name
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
