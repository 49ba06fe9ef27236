#include "shell/dirs.h"

#include <gtest/gtest.h>

TEST(JoinPath, OneSeparatorBetween) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
#ifdef _WIN32
      {"C:\\Users\\anna\\Documenti", "a_protetto.pdf", "C:\\Users\\anna\\Documenti\\a_protetto.pdf"},
      {"C:\\Users\\anna\\Documenti\\", "a_protetto.pdf", "C:\\Users\\anna\\Documenti\\a_protetto.pdf"},
      {"C:/Users/anna/", "a_protetto.pdf", "C:/Users/anna/a_protetto.pdf"},
      {"C:\\", "a_protetto.pdf", "C:\\a_protetto.pdf"},
      {"relativa", "b.pdf", "relativa\\b.pdf"},
#else
      {"/home/anna/Documenti", "a_protetto.pdf", "/home/anna/Documenti/a_protetto.pdf"},
      {"/home/anna/Documenti/", "a_protetto.pdf", "/home/anna/Documenti/a_protetto.pdf"},
      {"/", "a_protetto.pdf", "/a_protetto.pdf"},
      {"relativa", "b.pdf", "relativa/b.pdf"},
#endif
  };
  for (const auto& [folder, name, joined] : cases) EXPECT_EQ(join_path(folder, name), joined);
}

TEST(IsAbsolutePath, OnlyPathsThatNeedNoWorkingDirectory) {
  const std::pair<const char*, bool> cases[] = {
#ifdef _WIN32
      {"C:\\Users\\anna", true}, {"c:/Users", true}, {"C:\\", true},
      {"\\\\server\\share", true}, {"//server/share", true},
      {"\\cartella", true}, {"/tmp/cartella", true}, {"C:", false}, {"C:cartella", false},
#else
      {"/home/anna", true}, {"/", true}, {"//doppia", true},
      {"C:\\Users", false}, {"~/Documenti", false},
#endif
      {".", false}, {"..", false}, {"sotto", false}, {"./sotto", false}, {"", false},
  };
  for (const auto& [path, absolute] : cases) EXPECT_EQ(is_absolute_path(path), absolute) << path;
}

TEST(Dirs, FilesLiveInBaseDir) {
#ifdef _WIN32
  init_dirs("C:\\app", "C:\\res");
  EXPECT_EQ(dirs().settings_file, "C:\\app\\settings.json");
  EXPECT_EQ(dirs().template_folder, "C:\\res\\templates");
  EXPECT_EQ(dirs().static_folder, "C:\\res\\static");
#else
  init_dirs("/opt/app", "/opt/res");
  EXPECT_EQ(dirs().settings_file, "/opt/app/settings.json");
  EXPECT_EQ(dirs().template_folder, "/opt/res/templates");
  EXPECT_EQ(dirs().static_folder, "/opt/res/static");
#endif
}
