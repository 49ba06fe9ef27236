// Request: what a route handler is given.
//
// One per request, owned by the request's thread. `head` and `body` are the
// web layer's; `json` is filled by the web layer before the handler runs,
// for routes declared with a JSON body (see routes.h).
#pragma once

#include <istream>

#include <Poco/Net/HTTPRequest.h>
#include <nlohmann/json.hpp>

struct Request {
  const Poco::Net::HTTPRequest& head;
  std::istream& body;
  nlohmann::ordered_json json;
};

// A failure that the web layer answers with its generic reply for `status`
// (for example 400 for a JSON body that is valid JSON but not an object).
struct HttpError {
  int status;
};
