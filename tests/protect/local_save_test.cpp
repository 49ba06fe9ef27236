#include "protect/local_save.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "shell/dirs.h"
#include "support/memory_file_system.h"
#include "support/temp_folder.h"

TEST(SaveFile, ReplacesAFileWithoutNotice) {
  MemoryFileSystem fs;
  fs.files["/dati/a_protetto.pdf"] = "vecchio";
  save_file(fs, "/dati/a_protetto.pdf", "nuovo");
  EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"/dati/a_protetto.pdf", "nuovo"}}));
}

TEST(SaveFile, KeepsAReadOnlyFileAndSaysWhy) {
  MemoryFileSystem fs;
  fs.files["/dati/a_protetto.pdf"] = "vecchio";
  fs.read_only.insert("/dati/a_protetto.pdf");
  try {
    save_file(fs, "/dati/a_protetto.pdf", "nuovo");
    FAIL() << "replaced a read-only file";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Permission denied: /dati/a_protetto.pdf");
  }
  EXPECT_EQ(fs.files["/dati/a_protetto.pdf"], "vecchio");
}

TEST(SaveFile, AFailedWriteTouchesNothingElse) {
  MemoryFileSystem fs;
  fs.failure = "No space left on device";
  fs.files["/dati/a_protetto.pdf"] = "vecchio";
  EXPECT_THROW(save_file(fs, "/dati/a_protetto.pdf", "x"), std::runtime_error);
  EXPECT_EQ(fs.writes.size(), 1u);
  EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"/dati/a_protetto.pdf", "vecchio"}}));
}

// The real file system, in a fresh folder.
class LocalFileSystem : public ::testing::Test {
 protected:
  std::set<std::string> entries() const { return temp_.entries(); }
  static std::string read(const std::string& path) { return TempFolder::read(path); }
  // The failure's text: the system's own, then the path.
  static void expect_failure(const std::runtime_error& e, const std::string& posix_text,
                             const std::string& path) {
#ifdef _WIN32
    const std::string what = e.what(), end = ": " + path;
    EXPECT_GT(what.size(), end.size()) << what;
    EXPECT_EQ(what.compare(what.size() - end.size(), end.size(), end), 0) << what;
#else
    EXPECT_EQ(std::string(e.what()), posix_text + ": " + path);
#endif
  }
  TempFolder temp_;
  const std::string folder_ = temp_.path().u8string();
};

TEST_F(LocalFileSystem, SavesAndReplacesAWholeFile) {
  FileSystem& fs = local_file_system();
  const std::string target = join_path(folder_, "a_protetto.pdf");
  save_file(fs, target, "prima versione, più lunga");
  save_file(fs, target, std::string("seconda\0", 8));
  EXPECT_EQ(read(target), std::string("seconda\0", 8));
  EXPECT_EQ(entries(), std::set<std::string>{"a_protetto.pdf"});
}

TEST_F(LocalFileSystem, ADirectoryOfThatNameCannotBeReplaced) {
  FileSystem& fs = local_file_system();
  const std::string target = join_path(folder_, "cartella");
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(target)));
  try {
    save_file(fs, target, "x");
    FAIL() << "saved over a directory";
  } catch (const std::runtime_error& e) {
    expect_failure(e, "Is a directory", target);
  }
  EXPECT_EQ(entries(), std::set<std::string>{"cartella"});
}

TEST_F(LocalFileSystem, AReadOnlyFileIsNotReplaced) {
  namespace fs = std::filesystem;
  const std::string target = join_path(folder_, "a_protetto.pdf");
  std::ofstream(fs::u8path(target)) << "da tenere";
  fs::permissions(fs::u8path(target), fs::perms::owner_write | fs::perms::group_write |
                                          fs::perms::others_write,
                  fs::perm_options::remove);
  try {
    save_file(local_file_system(), target, "x");
    FAIL() << "replaced a read-only file";
  } catch (const std::runtime_error& e) {
    expect_failure(e, "Permission denied", target);
  }
  EXPECT_EQ(read(target), "da tenere");
  EXPECT_EQ(entries(), std::set<std::string>{"a_protetto.pdf"});
  fs::permissions(fs::u8path(target), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(LocalFileSystem, IsDirectory) {
  FileSystem& fs = local_file_system();
  std::ofstream(std::filesystem::u8path(folder_ + "/file.txt")) << "x";
  EXPECT_TRUE(fs.is_directory(folder_));
  EXPECT_TRUE(fs.is_directory(folder_ + "/"));
  EXPECT_FALSE(fs.is_directory(folder_ + "/file.txt"));
  EXPECT_FALSE(fs.is_directory(folder_ + "/manca"));
  EXPECT_FALSE(fs.is_directory(folder_ + "/file.txt/sotto"));
  EXPECT_FALSE(fs.is_directory(""));
}

TEST_F(LocalFileSystem, AFolderThatIsGoneFailsWithTheSystemsText) {
  FileSystem& fs = local_file_system();
  const std::string gone = folder_ + "/manca";
  try {
    save_file(fs, join_path(gone, "a_protetto.pdf"), "x");
    FAIL() << "saved into a missing folder";
  } catch (const std::runtime_error& e) {
    // It names the file that could not be made there: the temporary one, or
    // on Linux, where that has no name, the saved file.
#ifdef _WIN32
    EXPECT_NE(std::string(e.what()).find(": " + join_path(gone, ".")), std::string::npos) << e.what();
#else
    EXPECT_EQ(std::string(e.what()).rfind("No such file or directory: " + gone + "/", 0), 0u)
        << e.what();
#endif
  }
}
