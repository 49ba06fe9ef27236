#include "shell/dirs.h"

#include <gtest/gtest.h>

TEST(JoinPath, OneSeparatorBetween) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/home/anna/Documenti", "a_protetto.pdf", "/home/anna/Documenti/a_protetto.pdf"},
      {"/home/anna/Documenti/", "a_protetto.pdf", "/home/anna/Documenti/a_protetto.pdf"},
      {"/", "a_protetto.pdf", "/a_protetto.pdf"},
      {"relativa", "b.pdf", "relativa/b.pdf"},
  };
  for (const auto& [folder, name, joined] : cases) EXPECT_EQ(join_path(folder, name), joined);
}

TEST(Dirs, FilesLiveInBaseDir) {
  init_dirs("/opt/app", "/opt/res");
  EXPECT_EQ(dirs().settings_file, "/opt/app/settings.json");
  EXPECT_EQ(dirs().template_folder, "/opt/res/templates");
  EXPECT_EQ(dirs().static_folder, "/opt/res/static");
}
