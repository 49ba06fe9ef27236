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

namespace {

// Files in memory; each operation can be made to fail.
class FakeFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> calls;
  bool fail_create = false;
  bool fail_replace = false;

  bool is_directory(const std::string&) override { return true; }

  void create_file(const std::string& path, const std::string& bytes) override {
    calls.push_back("create " + path);
    if (fail_create) throw std::runtime_error("No space left on device: " + path);
    files[path] = bytes;
  }

  void replace_file(const std::string& from, const std::string& to) override {
    calls.push_back("replace " + from + " " + to);
    if (fail_replace) throw std::runtime_error("Is a directory: " + to);
    files[to] = files[from];
    files.erase(from);
  }

  void remove_file(const std::string& path) override {
    calls.push_back("remove " + path);
    files.erase(path);
  }
};

std::string temporary_of(const FakeFileSystem& fs) {
  const std::string& create = fs.calls.at(0);
  return create.substr(std::string("create ").size());
}

}  // namespace

TEST(SaveFile, WritesATemporaryFileInTheFolderThenRenamesIt) {
  FakeFileSystem fs;
  fs.files["/dati/a_protetto.pdf"] = "vecchio";
  save_file(fs, "/dati", "/dati/a_protetto.pdf", "nuovo");

  const std::string temporary = temporary_of(fs);
  EXPECT_EQ(temporary.rfind("/dati/.", 0), 0u) << temporary;
  EXPECT_EQ(fs.calls, (std::vector<std::string>{
                          "create " + temporary,
                          "replace " + temporary + " /dati/a_protetto.pdf"}));
  EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{"/dati/a_protetto.pdf", "nuovo"}}));
}

TEST(SaveFile, TemporaryNameJoinsAFolderEndingInASeparator) {
  FakeFileSystem fs;
  save_file(fs, "/dati/", join_path("/dati/", "a_protetto.pdf"), "x");
  EXPECT_EQ(temporary_of(fs).rfind("/dati/.", 0), 0u);
  EXPECT_EQ(temporary_of(fs).find("//"), std::string::npos);
  EXPECT_EQ(fs.files.count("/dati/a_protetto.pdf"), 1u);
}

TEST(SaveFile, AFailedRenameRemovesTheTemporaryFile) {
  FakeFileSystem fs;
  fs.fail_replace = true;
  EXPECT_THROW(save_file(fs, "/dati", "/dati/a_protetto.pdf", "x"), std::runtime_error);
  EXPECT_EQ(fs.calls.back(), "remove " + temporary_of(fs));
  EXPECT_TRUE(fs.files.empty());
}

TEST(SaveFile, AFailedWriteTouchesNothingElse) {
  FakeFileSystem fs;
  fs.fail_create = true;
  fs.files["/dati/a_protetto.pdf"] = "vecchio";
  EXPECT_THROW(save_file(fs, "/dati", "/dati/a_protetto.pdf", "x"), std::runtime_error);
  EXPECT_EQ(fs.calls.size(), 1u);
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
  save_file(fs, folder_, target, "prima versione, più lunga");
  save_file(fs, folder_, target, std::string("seconda\0", 8));
  EXPECT_EQ(read(target), std::string("seconda\0", 8));
  EXPECT_EQ(entries(), std::vector<std::string>{"a_protetto.pdf"});
}

TEST_F(LocalFileSystem, ADirectoryOfThatNameCannotBeReplaced) {
  FileSystem& fs = local_file_system();
  const std::string target = join_path(folder_, "cartella");
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  try {
    save_file(fs, folder_, target, "x");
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
    save_file(fs, folder_, target, "x");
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
    save_file(fs, gone, gone + "/a_protetto.pdf", "x");
    FAIL() << "saved into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No such file or directory: " + gone + "/.", 0), 0u)
        << e.what();
  }
}
