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

// Which routes refuse such requests is the route table's CrossSite column;
// the router tests hold dispatch to it.
TEST(CrossSite, TheBrowsersMarksOfAnotherSite) {
  struct Case {
    const char* origin;
    const char* fetch_site;
    bool cross;
  } cases[] = {
      {nullptr, nullptr, false},  // a command-line client
      {"http://127.0.0.1:5001", "same-origin", false},
      {"http://localhost:5001", nullptr, false},
      {"HTTP://LOCALHOST:5001", nullptr, false},
      {nullptr, "same-origin", false},
      {nullptr, "none", false},  // typed into the address bar
      {"http://evil.example", nullptr, true},
      {"null", nullptr, true},  // an opaque origin: a sandboxed frame, a file
      {"http://127.0.0.1:5002", nullptr, true},
      {"http://127.0.0.1:5001.evil.example", nullptr, true},
      {nullptr, "cross-site", true},
      {nullptr, "same-site", true},
      {"http://127.0.0.1:5001", "cross-site", true},
  };
  for (const Case& c : cases) {
    HTTPRequest r("POST", "/", HTTPRequest::HTTP_1_1);
    if (c.origin) r.set("Origin", c.origin);
    if (c.fetch_site) r.set("Sec-Fetch-Site", c.fetch_site);
    EXPECT_EQ(cross_site(r), c.cross)
        << (c.origin ? c.origin : "-") << " " << (c.fetch_site ? c.fetch_site : "-");
  }
}
