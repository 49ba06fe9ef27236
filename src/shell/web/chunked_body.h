// chunked_body: sends a reply as its body is made, the body in HTTP chunks.
//
// A large download (the protected PDF) is sent while it is written, so that
// it is never held whole. The head waits until the first megabytes are made
// (a small body is made whole before anything goes): a failure of the making
// before then can still get a reply of its own. After that, the chunks tell
// the client where the body ends, so a body whose making fails stays visibly
// incomplete: the last chunk never comes.
//
// Past the first chunk, the chunks are sent from a thread of send_chunked's
// own while the maker writes the next ones, a few megabytes ahead at most:
// the system's copying of a 100 MB reply then costs the writing nothing.
//
// send_chunked runs on the thread that serves the connection, or on one that
// it waits for (the maker may write from a thread of its own); one sink, one
// writer at a time.
#pragma once

#include <functional>
#include <string>

#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include "shell/web/byte_sink.h"

// Sends `head` (status line and headers, for a chunked body) and the body
// that `make` writes into its sink: the head with the first 8 MB, or with
// all of the body if `make` returns before, then chunks of 1 MB, then the
// last chunk once `make` has returned. Returns whether the whole reply
// went. When `make` throws before anything was sent, that exception leaves
// send_chunked, and nothing has gone. When it throws after, or the client
// takes nothing for `stall`, or the connection fails, nothing more is sent
// and false is returned: the client sees the body end without its last
// chunk.
bool send_chunked(Poco::Net::StreamSocket& socket, const std::string& head,
                  const std::function<void(ByteSink&)>& make, Poco::Timespan stall);
