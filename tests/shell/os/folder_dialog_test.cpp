// The Linux folder dialog against stand-in dialog programs on PATH: which
// program is asked, with which arguments, and what its exit and output give.
#include "shell/os/folder_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

const char kTitle[] = "Seleziona la cartella di salvataggio";

class FolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    root_ = fs::temp_directory_path() / ("folder-dialog-test-" + std::to_string(getpid()));
    fs::create_directories(root_ / "bin");
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    // PATH holds this folder alone, so a real zenity or kdialog on the computer is not found and
    // no window opens.
    setenv("PATH", (root_ / "bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    fs::remove_all(root_);
  }

  // A dialog program that records its arguments, one a line, then runs `body`.
  void program(const std::string& name, const std::string& body) {
    const fs::path file = root_ / "bin" / name;
    // The arguments are written before the body runs, so they are recorded even when the body
    // fails or kills its own shell. With PATH reduced to bin, the scripts rely on commands that
    // common shells have built in, such as printf and kill.
    std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log(name).string() << "'\n"
                        << body << "\n";
    chmod(file.c_str(), 0755);
  }
  // The file exists only once the program has run, so its absence shows that the program was not
  // started.
  fs::path log(const std::string& name) const { return root_ / (name + ".args"); }
  std::string args_of(const std::string& name) const {
    std::ifstream in(log(name));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path root_;
  std::string saved_path_;
};

// The exit status counts before the output: a path printed ahead of "exit 1" still gives "". On
// success one line break is removed, so "a\nb\n\n" becomes "a\nb\n", because a folder name may
// itself contain line breaks.
TEST_F(FolderDialogTest, ZenityOutputWithoutItsFinalLineBreak) {
  const std::pair<const char*, const char*> cases[] = {
      {"printf '/home/anna/Documenti\\n'", "/home/anna/Documenti"},
      {"printf '/home/anna/Documenti'", "/home/anna/Documenti"},
      {"printf '/home/anna/Cartella è prova\\n'", "/home/anna/Cartella è prova"},
      {"printf '/home/anna/a\\nb\\n\\n'", "/home/anna/a\nb\n"},  // only the last break goes
      {"printf '/home/anna/x\\n'; exit 1", ""},                  // cancelled
      {"exit 5", ""},                                            // failed
      {"kill -9 $$", ""},                                        // died
  };
  for (const auto& [body, folder] : cases) {
    // Each case overwrites the script and its log, so the arguments checked after the loop are
    // those of the last run.
    program("zenity", body);
    EXPECT_EQ(show_folder_dialog(kTitle), folder) << body;
  }
  // One argument each, the title with its spaces intact.
  EXPECT_EQ(args_of("zenity"),
            "--file-selection\n--directory\n--title=Seleziona la cartella di salvataggio\n");
}

TEST_F(FolderDialogTest, KdialogWhenZenityIsAbsent) {
  program("kdialog", "printf '/home/anna/Scrivania\\n'");
  EXPECT_EQ(show_folder_dialog(kTitle), "/home/anna/Scrivania");
  EXPECT_EQ(args_of("kdialog"),
            "--title\nSeleziona la cartella di salvataggio\n--getexistingdirectory\n");
}

// Exit status 1 is an answer from the user and not a missing program. Falling through to kdialog
// would open a second dialog right after a cancel.
TEST_F(FolderDialogTest, CancelInZenityDoesNotOpenKdialog) {
  program("zenity", "exit 1");
  program("kdialog", "printf '/home/anna/Scrivania\\n'");
  EXPECT_EQ(show_folder_dialog(kTitle), "");
  EXPECT_FALSE(fs::exists(log("kdialog")));
}

TEST_F(FolderDialogTest, NoDialogProgramGivesEmptyText) {
  EXPECT_EQ(show_folder_dialog(kTitle), "");
}

TEST_F(FolderDialogTest, ProgramThatCannotRunGivesEmptyText) {
  std::ofstream(root_ / "bin" / "zenity") << "not a program";
  // Without an execute bit the system refuses to start the file, even though its name is found on
  // PATH. No kdialog is present either, so the result is empty.
  chmod((root_ / "bin" / "zenity").c_str(), 0644);
  EXPECT_EQ(show_folder_dialog(kTitle), "");
}

}  // namespace
