// Reply: what a request handler returns, before the web layer sends it.
//
// A plain value: built on the request's thread, moved into the web layer,
// never shared. The body is a std::string so that a large download (the
// protected PDF) is moved, not copied, on its way out, or is made while it
// is sent.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/web/byte_sink.h"

struct Reply {
  // What the request keeps until its reply has been sent or dropped (its
  // share of the memory budget for the body): released with the reply,
  // after every other member, the body included, is gone.
  std::shared_ptr<void> holds;
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A body made while it is sent, instead of `body`, when holding it whole
  // would cost too much: the web layer calls it once to write the body into
  // the sink, and sends the head with the first megabytes made
  // (chunked_body.h). A ReplyInstead thrown before anything went is sent in
  // place of this reply; any later throw (from the making or from the sink)
  // ends the connection before the body's last chunk, and the client knows
  // the reply for incomplete. For a client of HTTP/1.0, which knows no
  // chunks, the body is made whole first.
  std::function<void(ByteSink&)> make_body;

  // Sets `name` to `value`, replacing any earlier value of that header.
  void set_header(const std::string& name, const std::string& value);
};

// Thrown by a Reply's make_body that failed: the reply to send in its place
// while nothing of the made one has gone.
struct ReplyInstead {
  Reply reply;
};

// A JSON reply. Texts that are not valid UTF-8 are serialised with
// replacement characters, so building the reply never fails.
Reply json_reply(const nlohmann::ordered_json& value, int status = 200);

// The status reply shared by several routes: {"status": ..., "message": ...}.
Reply status_reply(const std::string& status, const std::string& message, int http_status = 200);

// The text of a request that ran out of memory.
extern const char* const kNotEnoughMemoryText;

// The web layer's generic reply for an HTTP error status (400, 403, 404,
// 405, 415, 500): a short page that reveals nothing of the inner workings.
Reply generic_error(int status);
