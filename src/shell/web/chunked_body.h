// chunked_body: sends a reply's body as it is made, in HTTP chunks.
//
// A large download (the protected PDF) is sent while it is written, so that
// it is never held whole: what has been made goes out a chunk at a time.
// The chunks tell the client where the body ends, so a body whose making
// fails halfway stays visibly incomplete: the last chunk never comes.
//
// send_chunked runs on the thread that serves the connection, or on one that
// it waits for (the maker may write from a thread of its own); one sink, one
// writer at a time.
#pragma once

#include <functional>

#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include "shell/web/byte_sink.h"

// Sends the body that `make` writes into its sink as HTTP chunks of at most
// 1 MB (the head has gone before), and the last chunk once `make` has
// returned; returns whether the whole body went. When `make` throws, or the
// client takes nothing of a chunk for `stall`, or the connection fails,
// nothing more is sent and false is returned: the client sees the body end
// without its last chunk.
bool send_chunked(Poco::Net::StreamSocket& socket, const std::function<void(ByteSink&)>& make,
                  Poco::Timespan stall);
