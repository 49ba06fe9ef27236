#include "shell/web/request_guard.h"

#include <gtest/gtest.h>

using Poco::Net::HTTPRequest;

namespace {

HTTPRequest request(const std::string& method,
                    std::initializer_list<std::pair<const char*, const char*>> headers) {
  HTTPRequest r(method, "/", HTTPRequest::HTTP_1_1);
  for (const auto& [k, v] : headers) r.set(k, v);
  return r;
}

}  // namespace

TEST(HostAllowed, OnlyTheServiceItself) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1:5001", true},  {"localhost:5001", true}, {"LOCALHOST:5001", true},
      {"127.0.0.1", false},      {"localhost", false},     {"evil.example:5001", false},
      {"127.0.0.1:5002", false}, {"[::1]:5001", false},    {"", false},
  };
  for (const auto& [host, allowed] : cases)
    EXPECT_EQ(host_allowed(request("GET", {{"Host", host}})), allowed) << host;
  EXPECT_FALSE(host_allowed(request("GET", {})));
}

TEST(CrossSite, PostsAndTheDialogAreGuarded) {
  struct Case {
    const char* method;
    const char* path;
    const char* origin;
    const char* fetch_site;
    bool refused;
  } cases[] = {
      {"POST", "/shutdown", nullptr, nullptr, false},  // command-line client
      {"POST", "/shutdown", "http://127.0.0.1:5001", "same-origin", false},
      {"POST", "/shutdown", "http://localhost:5001", nullptr, false},
      {"POST", "/shutdown", "http://evil.example", nullptr, true},
      {"POST", "/shutdown", "null", nullptr, true},
      {"POST", "/encrypt", "http://127.0.0.1:5002", nullptr, true},
      {"POST", "/save_settings", nullptr, "cross-site", true},
      {"POST", "/save_settings", nullptr, "same-site", true},
      {"POST", "/save_settings", nullptr, "none", false},
      {"GET", "/select_folder", "http://evil.example", nullptr, true},
      {"GET", "/select_folder", nullptr, "cross-site", true},
      {"GET", "/select_folder", nullptr, "same-origin", false},
      {"GET", "/check_folder", "http://evil.example", nullptr, true},
      {"GET", "/check_folder", nullptr, "cross-site", true},
      {"GET", "/check_folder", nullptr, "same-origin", false},
      {"GET", "/", "http://evil.example", "cross-site",
       false},  // reading the page needs the Host check only
      {"PUT", "/shutdown", "http://evil.example", nullptr, true},
  };
  for (const Case& c : cases) {
    HTTPRequest r(c.method, c.path, HTTPRequest::HTTP_1_1);
    if (c.origin) r.set("Origin", c.origin);
    if (c.fetch_site) r.set("Sec-Fetch-Site", c.fetch_site);
    EXPECT_EQ(cross_site(r, c.path), c.refused) << c.method << " " << c.path;
  }
}
