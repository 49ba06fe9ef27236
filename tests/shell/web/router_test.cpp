#include "shell/web/router.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <Poco/Net/HTTPRequest.h>
#include <nlohmann/json.hpp>

#include "shell/web/json_body.h"
#include "support/temp_folder.h"

namespace {

Reply out_of_memory(Request&) { throw std::bad_alloc(); }
Reply broken(Request&) { throw std::runtime_error("dettaglio interno"); }

Reply post(const std::string& path) {
  static const Site site{{{"/memoria", "POST", out_of_memory, Body::raw, CrossSite::refused},
                          {"/guasto", "POST", broken, Body::raw, CrossSite::refused}},
                         ""};
  Poco::Net::HTTPRequest head(Poco::Net::HTTPRequest::HTTP_POST, path);
  head.setHost("127.0.0.1", 5001);
  std::istringstream body;
  Request request{head, body, {}};
  return handle_request(site, request);
}

}  // namespace

TEST(Router, AnAllocationThatFailedEndsTheRequestWithItsOwnText) {
  const Reply reply = post("/memoria");
  EXPECT_EQ(reply.status, 500);
  const auto value = nlohmann::json::parse(reply.body);
  EXPECT_EQ(value["status"], "error");
  EXPECT_EQ(value["message"], "Memoria insufficiente per elaborare questo file.");
}

TEST(Router, AnyOtherFailureIsTheGenericReply) {
  const Reply reply = post("/guasto");
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body, generic_error(500).body);
}

TEST(Router, AJsonBodyAnnouncedPastTheBoundIsRefusedUnread) {
  static const Site site{
      {{"/json", "POST", [](Request&) { return Reply{}; }, Body::json, CrossSite::refused}}, ""};
  Poco::Net::HTTPRequest head(Poco::Net::HTTPRequest::HTTP_POST, "/json");
  head.setHost("127.0.0.1", 5001);
  head.setContentType("application/json");
  head.setContentLength64(static_cast<Poco::Int64>(kMaxJsonBody) + 1);
  std::istringstream body("{}");
  Request request{head, body, {}};
  const Reply reply = handle_request(site, request);
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(nlohmann::json::parse(reply.body)["message"],
            "La richiesta è troppo grande per essere elaborata.");
  EXPECT_EQ(body.tellg(), 0);  // nothing of it was read
}

// The Host check comes first for every path; a cross-site request is
// refused only by a route whose column says so, and before its body is
// looked at; the static files come from the site's own folder.
TEST(Router, EachRouteSaysWhetherOtherSitesMaySendIt) {
  TempFolder folder;
  std::ofstream(folder.path() / "style.css") << "p {}";
  static bool ran;
  const auto record = [](Request&) {
    ran = true;
    return Reply{};
  };
  const Site site{{{"/cambia", "POST", record, Body::raw, CrossSite::refused},
                   {"/json", "POST", record, Body::json, CrossSite::refused},
                   {"/pagina", "GET", record, Body::raw, CrossSite::served}},
                  folder.path().u8string()};
  using Headers = std::vector<std::pair<const char*, const char*>>;
  const Headers other_site = {{"Origin", "http://evil.example"}, {"Sec-Fetch-Site", "cross-site"}};
  const Headers own_page = {{"Origin", "http://127.0.0.1:5001"}, {"Sec-Fetch-Site", "same-origin"}};
  const Headers opaque_text = {{"Origin", "null"}, {"Content-Type", "text/plain"}};
  struct Case {
    const char* method;
    const char* path;
    Headers headers;
    const char* host;
    int status;
    bool handler_runs;
  } cases[] = {
      {"POST", "/cambia", other_site, "127.0.0.1:5001", 403, false},
      {"POST", "/cambia", own_page, "127.0.0.1:5001", 200, true},
      {"POST", "/cambia", {}, "127.0.0.1:5001", 200, true},          // a command-line client
      {"POST", "/json", opaque_text, "localhost:5001", 403, false},  // not 415
      {"GET", "/pagina", other_site, "127.0.0.1:5001", 200, true},
      {"HEAD", "/pagina", other_site, "127.0.0.1:5001", 200, true},
      {"GET", "/pagina", {}, "evil.example:5001", 403, false},
      {"POST", "/cambia", own_page, "evil.example:5001", 403, false},
      {"GET", "/static/style.css", other_site, "127.0.0.1:5001", 200, false},
      {"GET", "/static/style.css", {}, "evil.example:5001", 403, false},
      {"POST", "/altrove", other_site, "127.0.0.1:5001", 404, false},
  };
  for (const Case& c : cases) {
    Poco::Net::HTTPRequest head(c.method, c.path, Poco::Net::HTTPRequest::HTTP_1_1);
    head.set("Host", c.host);
    for (const auto& [name, value] : c.headers) head.set(name, value);
    std::istringstream body;
    Request request{head, body, {}};
    ran = false;
    const Reply reply = handle_request(site, request);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.host;
    EXPECT_EQ(ran, c.handler_runs) << c.method << " " << c.path << " " << c.host;
  }
  Poco::Net::HTTPRequest head("GET", "/static/style.css", Poco::Net::HTTPRequest::HTTP_1_1);
  head.setHost("127.0.0.1", 5001);
  std::istringstream body;
  Request request{head, body, {}};
  EXPECT_EQ(handle_request(site, request).body, "p {}");
}
