// One entry of a route table: which handler answers which path and method,
// how its body is read and whether other sites may send it.
//
// Handlers are plain functions; each returns one Reply, and the web layer
// runs add_header on it. A handler may throw HttpError for a generic reply;
// anything else it throws becomes the generic 500. A table is built before
// the service starts and only read afterwards.
#pragma once

#include <string>

#include "shell/web/reply.h"
#include "shell/web/request.h"

// What the web layer does with the request body before the handler runs.
enum class Body {
  raw,   // the handler reads Request::body itself (or ignores it)
  json,  // 415 unless the content type is JSON, 400 unless it parses;
         // the parsed value (any JSON value) is in Request::json
};

// Whether a request that a browser marks as sent by another site
// (request_guard.h) reaches the handler. The Host check applies to every
// route either way.
enum class CrossSite {
  refused,  // 403: the route changes state, opens a dialog on the desktop or
            // tells what lies on the disk
  served,   // the route only reads what any page may link to
};

struct Route {
  std::string path;
  std::string method;
  Reply (*handler)(Request&);
  Body body;
  CrossSite cross_site;
};
