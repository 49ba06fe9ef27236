// The web layer's dispatch: from a request to the one reply that leaves.
//
// Runs on the request's thread. Reads the route table, which is fixed
// before the service starts, and shares nothing else between requests.
#pragma once

#include "shell/web/reply.h"
#include "shell/web/request.h"
#include "shell/web/site.h"

// Answers `request` from `site`: the Host check (403) before anything else,
// the files of site.static_folder under /static/, 404 for unknown paths,
// 405 with Allow for other methods, HEAD as GET, OPTIONS with Allow, 403 for
// a cross-site request to a route that refuses those, the JSON body of JSON
// routes (415, 400, and 413 with a JSON status reply for one over
// kMaxJsonBody), the handler, and the generic 500 for anything the handler
// throws (an allocation that failed: a 500 status reply with
// kNotEnoughMemoryText). Every reply, the generic ones included, passes
// through add_header.
Reply handle_request(const Site& site, Request& request);
