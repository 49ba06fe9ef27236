// The route list that the integration tests walk (tests/support/routes.json,
// read by routes.py) is the program's route table: every method and path,
// how its body is read, and whether it is refused to other sites (its
// CrossSite column). A route added to the table and not to the list fails
// here, so no test that says "every route" misses one.
#include "shell/routes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

namespace {

// Method, path, how the body is read, refused to other sites.
using Entry = std::tuple<std::string, std::string, std::string, bool>;

TEST(RouteTable, IsTheListTheTestsWalk) {
  std::set<Entry> table;
  for (const Route& route : route_table())
    table.emplace(route.method, route.path, route.body == Body::json ? "json" : "raw",
                  route.cross_site == CrossSite::refused);
  std::ifstream file(SOURCE_DIR "/tests/support/routes.json");
  ASSERT_TRUE(file) << "tests/support/routes.json";
  std::set<Entry> listed;
  for (const nlohmann::json& route : nlohmann::json::parse(file))
    listed.emplace(route.at("method"), route.at("path"), route.at("body"), route.at("guarded"));
  EXPECT_EQ(listed, table);
}

}  // namespace
