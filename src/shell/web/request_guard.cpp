#include "shell/web/request_guard.h"

#include <Poco/String.h>

namespace {

bool one_of(const std::string& value, std::initializer_list<const char*> allowed) {
  const std::string lower = Poco::toLower(value);
  for (const char* a : allowed)
    if (lower == a) return true;
  return false;
}

// POSTs change state; GET /select_folder opens a dialog on the desktop and
// GET /check_folder tells what lies on the disk.
bool guarded(const Poco::Net::HTTPRequest& request, const std::string& path) {
  const std::string& method = request.getMethod();
  if (method == "GET" || method == "HEAD" || method == "OPTIONS")
    return path == "/select_folder" || path == "/check_folder";
  return true;
}

}  // namespace

bool host_allowed(const Poco::Net::HTTPRequest& request) {
  return request.has("Host") && one_of(request.get("Host"), {"127.0.0.1:5001", "localhost:5001"});
}

bool cross_site(const Poco::Net::HTTPRequest& request, const std::string& path) {
  if (!guarded(request, path)) return false;
  if (request.has("Origin") &&
      !one_of(request.get("Origin"), {"http://127.0.0.1:5001", "http://localhost:5001"}))
    return true;
  return request.has("Sec-Fetch-Site") &&
         one_of(request.get("Sec-Fetch-Site"), {"cross-site", "same-site"});
}
