#include "protect/local_save.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "shell/dirs.h"
#include "support/memory_file_system.h"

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
  void SetUp() override {
    char pattern[] = "/tmp/protect-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    for (const std::string& name : entries()) unlink((folder_ + "/" + name).c_str());
    rmdir((folder_ + "/cartella").c_str());
    rmdir(folder_.c_str());
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    DIR* dir = opendir(folder_.c_str());
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
  }
  std::string read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::string folder_;
};

TEST_F(LocalFileSystem, SavesAndReplacesAWholeFile) {
  FileSystem& fs = local_file_system();
  const std::string target = join_path(folder_, "a_protetto.pdf");
  save_file(fs, target, "prima versione, più lunga");
  save_file(fs, target, std::string("seconda\0", 8));
  EXPECT_EQ(read(target), std::string("seconda\0", 8));
  EXPECT_EQ(entries(), std::vector<std::string>{"a_protetto.pdf"});
}

TEST_F(LocalFileSystem, ADirectoryOfThatNameCannotBeReplaced) {
  FileSystem& fs = local_file_system();
  const std::string target = join_path(folder_, "cartella");
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  try {
    save_file(fs, target, "x");
    FAIL() << "saved over a directory";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Is a directory: " + target);
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"cartella"});
}

TEST_F(LocalFileSystem, AReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  FileSystem& fs = local_file_system();
  const std::string target = join_path(folder_, "a_protetto.pdf");
  std::ofstream(target) << "da tenere";
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  try {
    save_file(fs, target, "x");
    FAIL() << "replaced a read-only file";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Permission denied: " + target);
  }
  EXPECT_EQ(read(target), "da tenere");
  EXPECT_EQ(entries(), std::vector<std::string>{"a_protetto.pdf"});
}

TEST_F(LocalFileSystem, IsDirectory) {
  FileSystem& fs = local_file_system();
  std::ofstream(folder_ + "/file.txt") << "x";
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
    save_file(fs, gone + "/a_protetto.pdf", "x");
    FAIL() << "saved into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No such file or directory: " + gone + "/.", 0), 0u)
        << e.what();
  }
}
