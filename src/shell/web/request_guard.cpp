#include "shell/web/request_guard.h"

#include <initializer_list>
#include <string>

#include <Poco/String.h>

#include "shell/os/service_port.h"

namespace {

bool one_of(const std::string& value, std::initializer_list<std::string> allowed) {
  const std::string lower = Poco::toLower(value);
  for (const std::string& a : allowed)
    if (lower == a) return true;
  return false;
}

// The service's own names, "127.0.0.1:5001" and "localhost:5001".
const std::string kNumericHost = "127.0.0.1:" + std::to_string(kServicePort);
const std::string kNamedHost = "localhost:" + std::to_string(kServicePort);

}  // namespace

bool host_allowed(const Poco::Net::HTTPRequest& request) {
  return request.has("Host") && one_of(request.get("Host"), {kNumericHost, kNamedHost});
}

bool cross_site(const Poco::Net::HTTPRequest& request) {
  if (request.has("Origin") &&
      !one_of(request.get("Origin"), {"http://" + kNumericHost, "http://" + kNamedHost}))
    return true;
  return request.has("Sec-Fetch-Site") &&
         one_of(request.get("Sec-Fetch-Site"), {"cross-site", "same-site"});
}
