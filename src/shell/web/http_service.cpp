#include "shell/web/http_service.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponseImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/Net/TCPServerConnectionFactory.h>
#include <Poco/ThreadPool.h>

#include "shell/os/deadline_socket.h"
#include "shell/os/os.h"
#include "shell/os/peer_owner.h"
#include "shell/os/service_port.h"
#include "shell/web/chunked_body.h"
#include "shell/web/fixed_length_body.h"
#include "shell/web/owner_filter.h"
#include "shell/web/reply_hook.h"
#include "shell/web/router.h"
#include "shell/web/whole_reply.h"

namespace {

using Poco::Net::HTTPServerParams;
using Poco::Net::HTTPServerRequest;
using Poco::Net::HTTPServerResponse;

Poco::Net::SocketAddress service_address() { return {"127.0.0.1", kServicePort}; }

// Idle and slow connections each hold a thread until a time-out ends them,
// so there are threads to spare for the page beside many such clients (500
// slow ones leave the page as quick as ever). Threads and queue together
// stay below the 1024 descriptors that a Linux process gets by default.
constexpr int kThreads = 768;
constexpr int kQueued = 128;
// A client gets this long for its whole request line and headers, however
// slowly they trickle in: from its acceptance for the first request of a
// connection, from the first byte for the next ones. A body must then bring
// kPaceBytes for every kPaceWindow that the service waits for it, or its
// request ends (and with it the memory its handler claimed for it), so that
// nobody holds the memory of a large upload by trickling it in.
const Poco::Timespan kHeaderTimeout(10, 0);
constexpr std::size_t kPaceBytes = 64 * 1024;
const Poco::Timespan kPaceWindow(10, 0);
// A reply whose client takes nothing of it for this long ends its
// connection; one that keeps taking, however slowly, is never cut.
const Poco::Timespan kSendStall(30, 0);

// Without a length or chunks, POCO would read a body until the client
// closes the connection; such a request carries no body here.
bool has_body(const HTTPServerRequest& request) {
  return request.hasContentLength() || request.getChunkedTransferEncoding();
}

void send(const Reply& reply, HTTPServerResponse& response) {
  set_reply_head(reply, response);
  response.sendBuffer(reply.body.data(), reply.body.size());
}

// POCO's response stream hands a body to the socket 4 KB at a time; a large
// one (the protected PDF, a large script) goes to the socket directly, in
// as large pieces as the system takes.
constexpr size_t kDirectBody = 64 * 1024;

void send_large(const Reply& reply, const HTTPServerRequest& request, HTTPServerResponse& response,
                Poco::Net::StreamSocket& socket) {
  set_reply_head(reply, response);
  response.send().flush();  // the status line and headers only
  if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_HEAD) return;
  send_with_progress(socket, reply.body.data(), reply.body.size(), kSendStall);
}

void send_whole(const Reply& reply, const HTTPServerRequest& request, HTTPServerResponse& response,
                Poco::Net::StreamSocket& socket) {
  if (reply.body.size() > kDirectBody) send_large(reply, request, response, socket);
  else send(reply, response);
}

// The reply sent in place of one whose body could not be made while
// nothing of it had gone: the one the maker gave (ReplyInstead), or the
// generic 500. Called from inside a catch block.
Reply reply_instead_of_failed_making() {
  Reply instead;
  try {
    throw;
  } catch (ReplyInstead& failed) {
    instead = std::move(failed.reply);
  } catch (...) {
    instead = generic_error(500);
  }
  add_header(instead);
  return instead;
}

// Sends a reply whose body is made as it goes (chunked_body.h). A failure
// to make it, or to send it, once something has gone, leaves the reply
// without its last chunk and ends the connection; there is no one to tell.
// A failure before that gets its own reply instead.
void send_made(const Reply& reply, const HTTPServerRequest& request, HTTPServerResponse& response,
               Poco::Net::StreamSocket& socket) {
  Poco::Net::HTTPResponse head;
  head.setVersion(response.getVersion());
  head.setKeepAlive(response.getKeepAlive());
  set_reply_head(reply, head);
  std::ostringstream head_bytes;
  head.write(head_bytes);
  Reply instead;
  try {
    if (!send_chunked(socket, head_bytes.str(), reply.make_body, kSendStall))
      response.setKeepAlive(false);
    return;
  } catch (...) {
    instead = reply_instead_of_failed_making();
  }
  send_whole(instead, request, response, socket);
}

// The server side of a connection, which lets a body of known length be read
// past POCO's body stream: the bytes it holds already, then the socket.
class Session : public Poco::Net::HTTPServerSession {
 public:
  using HTTPServerSession::HTTPServerSession;
  std::streamsize read_some(char* buffer, std::streamsize length) { return read(buffer, length); }
};

void serve(const Site& site, HTTPServerRequest& http, HTTPServerResponse& response,
           Session& session) {
  std::istringstream no_body;
  FixedLengthBody fixed_length(
      [&session](char* buffer, std::streamsize length) {
        return session.read_some(buffer, length);
      },
      static_cast<std::uint64_t>(std::max<Poco::Int64>(http.getContentLength64(), 0)));
  std::istream fixed_length_stream(&fixed_length);
  // Chunks take precedence over a length, as in POCO's own reading.
  std::istream& body = !has_body(http)                     ? no_body
                       : http.getChunkedTransferEncoding() ? http.stream()
                                                           : fixed_length_stream;
  Request request{http, body, {}};
  Reply reply = handle_request(site, request);
  // A body the handler left unread would be taken for the next request. One
  // of known length is judged without waiting for more of it: a handler
  // refuses a body that will never come whole (a declared length far beyond
  // what could be held) before reading it.
  const bool unread = &body == &fixed_length_stream
                          ? !fixed_length.at_end()
                          : has_body(http) && body.peek() != std::char_traits<char>::eof();
  if (unread) response.setKeepAlive(false);
  if (reply.make_body && http.getVersion() != Poco::Net::HTTPMessage::HTTP_1_1) {
    try {
      StringSink whole(reply.body);  // a client that takes no chunks
      reply.make_body(whole);
      reply.make_body = nullptr;
    } catch (...) {
      reply = reply_instead_of_failed_making();
    }
  }
  if (reply.make_body) send_made(reply, http, response, session.socket());
  else send_whole(reply, http, response, session.socket());
}

// A request that cannot be read (request line or headers malformed or too
// long) still gets a whole reply that went through add_header. It is
// written here: POCO's response sends a body only for a request it read.
void send_bad_request(Poco::Net::StreamSocket& socket) {
  Reply reply = generic_error(400);
  add_header(reply);
  const std::string bytes = closing_reply_bytes(reply);
  send_with_progress(socket, bytes.data(), bytes.size(), kSendStall);
}

// One connection, served on one pool thread: request after request while
// the client keeps the connection alive.
class Connection : public Poco::Net::TCPServerConnection {
 public:
  Connection(const Poco::Net::StreamSocket& socket, HTTPServerParams::Ptr params, const Site& site)
      : TCPServerConnection(socket), params_(params), site_(site) {}

  void run() override {
    Session session(socket(), params_);
    Poco::Net::StreamSocket& connection = session.socket();
    connection.setSendTimeout(kSendStall);
    // The first head is due within kHeaderTimeout of the acceptance: a
    // client that connects and sends nothing is let go then.
    // One that waited in the queue that long is still served if its head
    // has come.
    Poco::Timestamp head_due = accepted_at(connection) + kHeaderTimeout.totalMicroseconds();
    const Poco::Timestamp::TimeDiff first_wait = head_due - Poco::Timestamp();
    if (!connection.poll(Poco::Timespan(std::max<Poco::Timestamp::TimeDiff>(first_wait, 0)),
                         Poco::Net::Socket::SELECT_READ))
      return;
    while (session.hasMoreRequests()) {
      try {
        serve_one(session, head_due);
      } catch (const Poco::Net::NoMessageException&) {
        break;  // the client closed the connection or let it idle
      } catch (const Poco::TimeoutException&) {
        break;  // the client sent or took too slowly; nothing can be answered
      } catch (const Poco::Net::MessageException&) {
        try {
          send_bad_request(connection);
        } catch (const Poco::Exception&) {
          // the client left or stopped reading; there is nothing more to tell it
        }
        break;
      }
      // hasMoreRequests sees the next head's first byte arrive.
      head_due = Poco::Timestamp() + kHeaderTimeout.totalMicroseconds();
    }
  }

 private:
  void serve_one(Session& session, Poco::Timestamp head_due) {
    Poco::Net::StreamSocket& connection = session.socket();
    Poco::Net::HTTPServerResponseImpl response(session);
    set_read_deadline(connection, head_due);
    Poco::Net::HTTPServerRequestImpl request(response, session, params_);
    clear_read_deadline(connection);
    connection.setReceiveTimeout(params_->getTimeout());
    response.setVersion(request.getVersion());
    response.setKeepAlive(params_->getKeepAlive() && request.getKeepAlive() &&
                          session.canKeepAlive());
    if (request.getExpectContinue()) response.sendContinue();
    set_read_pace(connection, kPaceBytes, kPaceWindow);
    serve(site_, request, response, session);
    clear_read_pace(connection);
    session.setKeepAlive(params_->getKeepAlive() && response.getKeepAlive() &&
                         session.canKeepAlive());
  }

  HTTPServerParams::Ptr params_;
  const Site& site_;
};

class ConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
 public:
  ConnectionFactory(HTTPServerParams::Ptr params, const Site& site)
      : params_(params), site_(site) {}
  Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& s) override {
    return new Connection(s, params_, site_);
  }

 private:
  HTTPServerParams::Ptr params_;
  const Site& site_;
};

HTTPServerParams::Ptr server_params() {
  HTTPServerParams::Ptr params = new HTTPServerParams;
  params->setMaxThreads(kThreads);
  params->setMaxQueued(kQueued);
  params->setTimeout(Poco::Timespan(30, 0));  // each read of a body
  params->setKeepAlive(true);
  params->setKeepAliveTimeout(Poco::Timespan(5, 0));
  return params;
}

}  // namespace

void refuse_port_of_other_user() {
  const Poco::Net::SocketAddress listening_peer("0.0.0.0", 0);
  if (socket_owner(service_address(), listening_peer) == SocketOwner::other_user)
    throw std::runtime_error("Proteggi PDF è già aperto da un altro utente di questo computer");
}

void run_http_service(const Site& site) {
  // Both live as long as the process: it ends through _Exit, never by
  // returning from here.
  static Poco::ThreadPool pool(4, kThreads);
  const HTTPServerParams::Ptr params = server_params();
  auto* server =
      new Poco::Net::TCPServer(new ConnectionFactory(params, site), pool,
                               exclusive_listen_socket(service_address(), kThreads), params);
  server->setConnectionFilter(new OwnerFilter);
  server->start();
}
