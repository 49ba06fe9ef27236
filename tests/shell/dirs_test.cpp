#include "shell/os/dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <Poco/Net/HTTPRequest.h>

#include "settings/settings_store.h"
#include "shell/index_route.h"
#include "shell/web/request.h"
#include "shell/web/static_files.h"
#include "support/temp_folder.h"

// A folder that already ends in a separator gets no second one: "/" and "a_protetto.pdf" give
// "/a_protetto.pdf".
TEST(JoinPath, OneSeparatorBetween) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
#ifdef _WIN32
      {"C:\\Users\\anna\\Documenti", "a_protetto.pdf",
       "C:\\Users\\anna\\Documenti\\a_protetto.pdf"},
      {"C:\\Users\\anna\\Documenti\\", "a_protetto.pdf",
       "C:\\Users\\anna\\Documenti\\a_protetto.pdf"},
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

// On Windows "C:cartella" is relative to the current directory of drive C, so a drive letter alone
// does not make a path absolute. Elsewhere "~" is expanded by the shell and not by the file
// system, so "~/Documenti" counts as relative.
TEST(IsAbsolutePath, OnlyPathsThatNeedNoWorkingDirectory) {
  const std::pair<const char*, bool> cases[] = {
#ifdef _WIN32
      {"C:\\Users\\anna", true},
      {"c:/Users", true},
      {"C:\\", true},
      {"\\\\server\\share", true},
      {"//server/share", true},
      {"\\cartella", true},
      {"/tmp/cartella", true},
      {"C:", false},
      {"C:cartella", false},
#else
      {"/home/anna", true},
      {"/", true},
      {"//doppia", true},
      {"C:\\Users", false},
      {"~/Documenti", false},
#endif
      {".", false},
      {"..", false},
      {"sotto", false},
      {"./sotto", false},
      {"", false},
  };
  for (const auto& [path, absolute] : cases) EXPECT_EQ(is_absolute_path(path), absolute) << path;
}

// The two folders in use, from a working directory of their own: what the
// program writes goes into base_dir alone, and the page and its assets come
// from resource_dir, which nothing writes into.
TEST(Dirs, FilesLiveInBaseDir) {
  namespace fs = std::filesystem;
  TempFolder base, resources, working;
  fs::create_directories(resources.path() / "templates");
  fs::create_directories(resources.path() / "static" / "css");
  std::ofstream(resources.path() / "templates" / "index.html") << "<p>{{settings.smtp_server}}</p>";
  std::ofstream(resources.path() / "static" / "css" / "style.css") << "p {}";
  const fs::path started_in = fs::current_path();
  fs::current_path(working.path());
  init_dirs(base.path().u8string(), resources.path().u8string());

  auto record = default_settings();
  record["smtp_server"] = "smtp.esempio.it";
  record["smtp_pass"] = "segreta";
  save_settings(record);
  EXPECT_EQ(base.entries(), (std::set<std::string>{"secret.key", "settings.json"}));
  EXPECT_EQ(load_settings()["smtp_pass"], "segreta");

  Poco::Net::HTTPRequest head(Poco::Net::HTTPRequest::HTTP_GET, "/");
  std::istringstream no_body;
  Request request{head, no_body, {}};
  EXPECT_EQ(index_page(request).body, "<p>smtp.esempio.it</p>");
  EXPECT_EQ(serve_static(dirs().static_folder, "css/style.css").body, "p {}");

  EXPECT_EQ(resources.entries(), (std::set<std::string>{"static", "templates"}));
  EXPECT_EQ(working.entries(), std::set<std::string>{});
  fs::current_path(started_in);
}
