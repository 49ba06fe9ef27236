// A reply as the bytes that go on the connection: status line, headers and
// body, for the replies that the web layer writes itself rather than
// through POCO's response (which sends a body only for a request it has
// read): the 400 for a head that could not be read, and the refusal of
// another user's connection.
//
// Pure functions; safe on any thread.
#pragma once

#include <string>

#include <Poco/Net/HTTPResponse.h>

#include "shell/web/reply.h"

// Sets status, content type, the reply's own headers, date, and the length
// or, for a body made while it is sent, chunks.
void set_reply_head(const Reply& reply, Poco::Net::HTTPResponse& response);

// HTTP/1.1 status line and headers, with "Connection: close", then the
// whole body: the connection ends after it.
std::string closing_reply_bytes(const Reply& reply);
