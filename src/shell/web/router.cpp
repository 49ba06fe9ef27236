#include "shell/web/router.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include <Poco/URI.h>

#include "shell/web/json_body.h"
#include "shell/web/reply_hook.h"
#include "shell/web/request_guard.h"
#include "shell/web/static_files.h"

namespace {

const std::string kStaticPrefix = "/static/";

Reply options_reply(const std::string& allow) {
  Reply reply;
  reply.status = 204;
  reply.set_header("Allow", allow);
  return reply;
}

Reply not_allowed(const std::string& allow) {
  Reply reply = generic_error(405);
  reply.set_header("Allow", allow);
  return reply;
}

// The methods a path accepts, as an Allow header value.
std::string allowed_methods(const std::vector<const Route*>& routes) {
  std::string allow;
  for (const Route* r : routes) {
    allow += r->method + ", ";
    if (r->method == "GET") allow += "HEAD, ";
  }
  return allow + "OPTIONS";
}

// The page shows the message of a JSON status reply.
Reply too_large() {
  return status_reply("error", "La richiesta è troppo grande per essere elaborata.", 413);
}

Reply call_handler(const Route& route, Request& request) {
  // Before anything of the body is read or parsed.
  if (route.cross_site == CrossSite::refused && cross_site(request.head)) return generic_error(403);
  if (route.body == Body::json) {
    if (!is_json_content_type(request.head.getContentType())) return generic_error(415);
    // Refused before anything of it is read when its length says so.
    if (request.head.hasContentLength() &&
        static_cast<std::uint64_t>(request.head.getContentLength64()) > kMaxJsonBody)
      return too_large();
    request.json = parse_json_body(request.body);
  }
  return route.handler(request);
}

Reply dispatch_static(const std::string& folder, const std::string& method,
                      const std::string& relative) {
  const std::string allow = "GET, HEAD, OPTIONS";
  if (method == "OPTIONS") return options_reply(allow);
  if (method != "GET" && method != "HEAD") return not_allowed(allow);
  return serve_static(folder, relative);
}

Reply dispatch(const Site& site, Request& request) {
  if (!host_allowed(request.head)) return generic_error(403);
  const std::string path = Poco::URI(request.head.getURI()).getPath();
  const std::string& method = request.head.getMethod();
  if (path.compare(0, kStaticPrefix.size(), kStaticPrefix) == 0)
    return dispatch_static(site.static_folder, method, path.substr(kStaticPrefix.size()));

  std::vector<const Route*> routes;
  for (const Route& r : site.routes)
    if (r.path == path) routes.push_back(&r);
  if (routes.empty()) return generic_error(404);
  if (method == "OPTIONS") return options_reply(allowed_methods(routes));
  const std::string wanted = method == "HEAD" ? "GET" : method;
  for (const Route* r : routes)
    if (r->method == wanted) return call_handler(*r, request);
  return not_allowed(allowed_methods(routes));
}

}  // namespace

Reply handle_request(const Site& site, Request& request) {
  Reply reply;
  try {
    reply = dispatch(site, request);
  } catch (const HttpError& e) {
    reply = e.status == 413 ? too_large() : generic_error(e.status);
  } catch (const Poco::SyntaxException&) {
    reply = generic_error(400);  // a request target that is no URI
  } catch (const std::bad_alloc&) {
    // This request alone ran out of memory; its own memory is back by now.
    reply = status_reply("error", kNotEnoughMemoryText, 500);
  } catch (...) {
    reply = generic_error(500);
  }
  add_header(reply);
  return reply;
}
