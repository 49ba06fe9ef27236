// Refuses requests that cannot come from the program's own page.
//
// Any web site the user visits can send requests to 127.0.0.1:5001, and a
// DNS-rebinding site can even read the replies. The Host check stops the
// latter, the Origin / Sec-Fetch-Site check stops cross-site requests that
// change state. Clients that send neither header (command-line tools) are
// served. Pure functions; safe on any thread.
#pragma once

#include <string>

#include <Poco/Net/HTTPRequest.h>

// True when the Host header names the service itself.
bool host_allowed(const Poco::Net::HTTPRequest& request);

// True when a request to `path` that changes state or opens a dialog comes
// from another site.
bool cross_site(const Poco::Net::HTTPRequest& request, const std::string& path);
