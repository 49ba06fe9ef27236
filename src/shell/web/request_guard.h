// Tells requests that cannot come from the program's own page by their
// headers.
//
// Any web site the user visits can send requests to 127.0.0.1:5001, and a
// DNS-rebinding site can even read the replies. The Host check stops the
// latter, the Origin / Sec-Fetch-Site check stops cross-site requests to
// the routes whose CrossSite column refuses them (route.h). Clients that
// send neither header (command-line tools) are served. Pure functions; safe
// on any thread.
#pragma once

#include <Poco/Net/HTTPRequest.h>

// True when the Host header names the service itself.
bool host_allowed(const Poco::Net::HTTPRequest& request);

// True when a browser marks the request as sent by another site: an Origin
// other than the service's own, or Sec-Fetch-Site cross-site or same-site.
bool cross_site(const Poco::Net::HTTPRequest& request);
