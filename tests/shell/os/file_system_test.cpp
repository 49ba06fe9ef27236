// The computer's own file system: whole-or-nothing writes and their options,
// in a fresh folder.
#include "shell/os/file_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The text of the failure that `write` throws, or "" when it succeeds.
template <typename Write>
std::string failure_of(Write write) {
  // Other exception types are not caught here and fail the calling test, so a failed write is held
  // to std::runtime_error or a type derived from it.
  try {
    write();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// The size is compared first: for a text shorter than the ending the subtraction would wrap round
// to a huge position, and compare would throw.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(FileSystem, WritesAndReplacesWholeFilesLeavingNothingElse) {
  const unsigned cases[] = {0, write_option::keep_read_only, write_option::owner_only};
  for (const unsigned options : cases) {
    TempFolder folder;
    FileSystem& disk = local_file_system();
    const std::string target = folder.file("impostazioni è.json");
    // The first content is longer than the second, so a write that reused the old file without
    // cutting it would leave a visible tail.
    EXPECT_TRUE(disk.write(target, "prima versione, più lunga", options));
    // The length is given because a string built from the bare literal would stop at the zero
    // byte: seven letters and the zero make 8 bytes.
    EXPECT_TRUE(disk.write(target, std::string("seconda\0", 8), options));
    EXPECT_EQ(disk.read(target), std::string("seconda\0", 8));
    EXPECT_EQ(folder.entries(), std::set<std::string>{"impostazioni è.json"}) << options;
  }
}

// The result tells the two outcomes apart without an exception: true when this call made the file,
// false when something was already at the path.
TEST(FileSystem, CreateOnceNeverReplaces) {
  TempFolder folder;
  FileSystem& disk = local_file_system();
  const std::string target = folder.file("secret.key");
  EXPECT_TRUE(disk.write(target, "primo", write_option::create_once));
  EXPECT_FALSE(disk.write(target, "secondo", write_option::create_once));
  EXPECT_EQ(TempFolder::read(target), "primo");
  EXPECT_EQ(folder.entries(), std::set<std::string>{"secret.key"});
}

TEST(FileSystem, ReadsNothingWhereNoFileIs) {
  TempFolder folder;
  EXPECT_EQ(local_file_system().read(folder.file("manca.json")), std::nullopt);
  // Here the parent folder is missing as well, which also counts as no file and not as an error.
  EXPECT_EQ(local_file_system().read(folder.file("manca/sotto.json")), std::nullopt);
}

TEST(FileSystem, FailuresNameThePathAndLeaveNothing) {
  TempFolder folder;
  FileSystem& disk = local_file_system();
  fs::create_directories(folder.path() / "cartella" / "dentro");
  const std::string directory = folder.file("cartella");
  for (const unsigned options : {0u, write_option::create_once, write_option::keep_read_only}) {
    const std::string text = failure_of([&] { disk.write(directory, "x", options); });
    // With create_once a taken path is an ordinary false result, so nothing is thrown and
    // failure_of gives "".
    if (options == write_option::create_once) {
      EXPECT_EQ(text, "") << "a directory is something at the path";
    } else {
      EXPECT_TRUE(ends_with(text, ": " + directory)) << text;
    }
  }
  // A folder that is not there: the temporary file cannot even be made.
  const std::string gone = folder.file("manca");
  const std::string text = failure_of([&] { disk.write(gone + "/a.pdf", "x", 0); });
  // The folder is looked for anywhere in the text, not at its end, since the path in the message
  // may go on after it.
  EXPECT_NE(text.find(": " + gone), std::string::npos) << text;
  EXPECT_EQ(folder.entries(), std::set<std::string>{"cartella"});
}

TEST(FileSystem, KeepsAReadOnlyFile) {
  TempFolder folder;
  const std::string target = folder.file("a_protetto.pdf");
  local_file_system().write(target, "da tenere", 0);
  // On POSIX systems, replacing a file by renaming needs write permission on the folder and not on
  // the file. The read-only mark would not stop such a replacement by itself, so keep_read_only
  // has to look at it.
  fs::permissions(fs::u8path(target),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string text =
      failure_of([&] { local_file_system().write(target, "x", write_option::keep_read_only); });
  EXPECT_TRUE(ends_with(text, ": " + target)) << text;
  EXPECT_EQ(TempFolder::read(target), "da tenere");
  EXPECT_EQ(folder.entries(), std::set<std::string>{"a_protetto.pdf"});
  // Windows refuses to delete a read-only file, so the mark is taken off before the folder is
  // cleared away.
  fs::permissions(fs::u8path(target), fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32
TEST(FileSystem, OwnerOnlyMode) {
  TempFolder folder;
  // umask can be read only by setting it, so a passing value is set and the real one put back at
  // once.
  const mode_t mask = umask(022);
  umask(mask);
  // Without owner_only the file gets the usual mode for a new file: with a mask of 022, 0666
  // becomes 0644.
  const std::pair<unsigned, mode_t> cases[] = {
      {write_option::owner_only, 0600},
      {write_option::owner_only | write_option::create_once, 0600},
      {0, 0666 & ~mask},
  };
  for (const auto& [options, mode] : cases) {
    // The option value is part of the name, so each case creates a new file and inherits no mode
    // from an earlier one.
    const std::string target = folder.file("file-" + std::to_string(options));
    local_file_system().write(target, "x", options);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode) << options;
  }
}
#endif

TEST(FileSystem, ConcurrentWritesAndReadsSeeWholeFiles) {
  TempFolder folder;
  FileSystem& disk = local_file_system();
  const std::string target = folder.file("settings.json");
  // Length and letter both depend on the writer: writer 2 gives 100002 times "c". The first
  // character is then enough to tell what the whole file must be.
  auto content_of = [](int writer) { return std::string(100000 + writer, char('a' + writer)); };
  // Written before the threads start, so that a reader has no reason to find the file missing.
  disk.write(target, content_of(0), 0);
  std::atomic<bool> go{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      for (int round = 0; round < 30; ++round) {
        // Threads 0, 2, 4 and 6 write while 1, 3, 5 and 7 read, all on the same path.
        if (i % 2 == 0) {
          disk.write(target, content_of(i), 0);
          continue;
        }
        const std::string seen = disk.read(target).value_or("");
        // A missing or empty file gives -1 and counts as torn. Otherwise the first letter picks
        // the expected content, and the full comparison catches a cut or mixed file.
        const int writer = seen.empty() ? -1 : seen[0] - 'a';
        if (writer < 0 || seen != content_of(writer)) ++torn;
      }
    });
  }
  // Releases the waiting threads together, so that their rounds overlap.
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(folder.entries(), std::set<std::string>{"settings.json"});
}

#ifdef _WIN32
// A viewer that holds the file open without letting others replace it.
HANDLE hold_open(const std::string& path) {
  // Sharing for reading but not for deletion makes Windows refuse to replace the file until this
  // handle is closed.
  return CreateFileW(fs::u8path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The temporary file is hidden and temporary while it is written; the file
// it becomes is neither.
TEST(FileSystem, TheWrittenFileIsAnOrdinaryOne) {
  for (const unsigned options : {0u, write_option::create_once, write_option::keep_read_only}) {
    TempFolder folder;
    const std::string target = folder.file("a_protetto.pdf");
    local_file_system().write(target, "contenuto", options);
    const DWORD attributes = GetFileAttributesW(fs::u8path(target).wstring().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY), 0u) << options;
  }
}

TEST(FileSystem, ReplacesAFileThatAnotherProgramHeldOpenForAMoment) {
  TempFolder folder;
  const std::string target = folder.file("a_protetto.pdf");
  local_file_system().write(target, "vecchio", 0);
  const HANDLE viewer = hold_open(target);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  // The handle stays open for about 300 milliseconds, so the write below succeeds only if it keeps
  // trying for longer than that.
  std::thread closes_soon([viewer] {
    Sleep(300);
    CloseHandle(viewer);
  });
  local_file_system().write(target, "nuovo", write_option::keep_read_only);
  closes_soon.join();
  EXPECT_EQ(TempFolder::read(target), "nuovo");
  EXPECT_EQ(folder.entries(), std::set<std::string>{"a_protetto.pdf"});
}

TEST(FileSystem, ReportsAFileThatAnotherProgramKeepsOpen) {
  TempFolder folder;
  const std::string target = folder.file("a_protetto.pdf");
  local_file_system().write(target, "vecchio", 0);
  const HANDLE viewer = hold_open(target);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  const std::string text = failure_of([&] { local_file_system().write(target, "nuovo", 0); });
  // Closed only after the write has given up, so no retry could have succeeded. The old content
  // must still be there.
  CloseHandle(viewer);
  EXPECT_TRUE(ends_with(text, ": " + target)) << text;
  EXPECT_EQ(TempFolder::read(target), "vecchio");
  EXPECT_EQ(folder.entries(), std::set<std::string>{"a_protetto.pdf"});
}
#endif
