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

#include "shell/os/os.h"
#include "shell/web/deadline_socket.h"
#include "shell/web/fixed_length_body.h"
#include "shell/web/peer_owner.h"
#include "shell/web/reply_hook.h"
#include "shell/web/router.h"

namespace {

using Poco::Net::HTTPServerParams;
using Poco::Net::HTTPServerRequest;
using Poco::Net::HTTPServerResponse;

Poco::Net::SocketAddress service_address() { return {"127.0.0.1", 5001}; }

// Idle and slow connections each hold a thread until a time-out ends them,
// so there are threads to spare for the page beside many such clients (500
// slow ones leave the page as quick as ever). Threads and queue together
// stay below the 1024 descriptors that a Linux process gets by default.
constexpr int kThreads = 768;
constexpr int kQueued = 128;
// A client gets this long for its whole request line and headers, from
// their first byte, however slowly they trickle in; and the longer body
// time-out of server_params() for each read of a body (a large upload on a
// slow disk or a busy machine).
const Poco::Timespan kHeaderTimeout(10, 0);

// Without a length or chunks, POCO would read a body until the client
// closes the connection; such a request carries no body here.
bool has_body(const HTTPServerRequest& request) {
  return request.hasContentLength() || request.getChunkedTransferEncoding();
}

void set_head(const Reply& reply, HTTPServerResponse& response) {
  response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
  if (!reply.content_type.empty()) response.setContentType(reply.content_type);
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  response.setDate(Poco::Timestamp());
  response.setContentLength64(static_cast<Poco::Int64>(reply.body.size()));
}

void send(const Reply& reply, HTTPServerResponse& response) {
  set_head(reply, response);
  response.sendBuffer(reply.body.data(), reply.body.size());
}

// POCO's response stream hands a body to the socket 4 KB at a time; a large
// one (the protected PDF) goes to the socket directly, in large pieces.
constexpr size_t kDirectBody = 64 * 1024;
constexpr size_t kPiece = 16 * 1024 * 1024;

void send_large(const Reply& reply, const HTTPServerRequest& request, HTTPServerResponse& response,
                Poco::Net::StreamSocket& socket) {
  set_head(reply, response);
  response.send().flush();  // the status line and headers only
  if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_HEAD) return;
  for (size_t sent = 0; sent < reply.body.size();) {
    const size_t piece = std::min(kPiece, reply.body.size() - sent);
    const int n = socket.sendBytes(reply.body.data() + sent, static_cast<int>(piece));
    if (n <= 0) throw Poco::Net::ConnectionResetException();
    sent += static_cast<size_t>(n);
  }
}

// The server side of a connection, which lets a body of known length be read
// past POCO's body stream: the bytes it holds already, then the socket.
class Session : public Poco::Net::HTTPServerSession {
 public:
  using HTTPServerSession::HTTPServerSession;
  std::streamsize read_some(char* buffer, std::streamsize length) { return read(buffer, length); }
};

void serve(const std::vector<Route>& table, HTTPServerRequest& http, HTTPServerResponse& response,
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
  const Reply reply = handle_request(table, request);
  // A body the handler left unread would be taken for the next request. One
  // of known length is judged without waiting for more of it: a handler
  // refuses a body that will never come whole (a declared length far beyond
  // what could be held) before reading it.
  const bool unread = &body == &fixed_length_stream
                          ? !fixed_length.at_end()
                          : has_body(http) && body.peek() != std::char_traits<char>::eof();
  if (unread) response.setKeepAlive(false);
  if (reply.body.size() > kDirectBody) send_large(reply, http, response, session.socket());
  else send(reply, response);
}

// A request that cannot be read (request line or headers malformed or too
// long) still gets a reply that went through add_header.
void send_bad_request(Poco::Net::HTTPServerSession& session) {
  Poco::Net::HTTPServerResponseImpl response(session);
  response.setKeepAlive(false);
  Reply reply = generic_error(400);
  add_header(reply);
  send(reply, response);
}

// The service serves only the OS user who runs it. Another user's client,
// or one whose user cannot be found, gets this page before anything of its
// request is read, and the connection ends.
bool from_this_user(const Poco::Net::StreamSocket& socket) {
  try {
    return socket_owner(socket.peerAddress(), socket.address()) == SocketOwner::this_user;
  } catch (const Poco::Exception&) {
    return false;  // the client is gone already
  }
}

void refuse_other_user(Poco::Net::HTTPServerSession& session) {
  Poco::Net::HTTPServerResponseImpl response(session);
  response.setKeepAlive(false);
  Reply reply = generic_error(403);
  reply.body =
      "<!doctype html>\n<html lang=\"it\"><head><meta charset=\"utf-8\">"
      "<title>Accesso negato</title></head><body><h1>Accesso negato</h1>"
      "<p>Questo Proteggi PDF appartiene a un altro utente di questo computer.</p>"
      "</body></html>\n";
  add_header(reply);
  set_head(reply, response);
  // The head and the body in one write; POCO's response would send a body
  // only for a request it has read.
  std::ostringstream head;
  response.write(head);
  const std::string bytes = head.str() + reply.body;
  Poco::Net::StreamSocket& socket = session.socket();
  socket.setSendTimeout(kHeaderTimeout);
  for (size_t sent = 0; sent < bytes.size();) {
    const int n = socket.sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
  // Closing with unread bytes would reset the connection, and the client
  // could lose the page; so what it still sends is dropped unseen until it
  // closes, for two seconds at most.
  socket.shutdownSend();
  const Poco::Timestamp start;
  const Poco::Timespan linger(2, 0);
  char scrap[16 * 1024];
  while (!start.isElapsed(linger.totalMicroseconds())) {
    socket.setReceiveTimeout(linger);
    if (socket.receiveBytes(scrap, sizeof scrap) <= 0) break;
  }
}

// One connection, served on one pool thread: request after request while
// the client keeps the connection alive.
class Connection : public Poco::Net::TCPServerConnection {
 public:
  Connection(const Poco::Net::StreamSocket& socket, HTTPServerParams::Ptr params,
             const std::vector<Route>& table)
      : TCPServerConnection(socket), params_(params), table_(table) {}

  void run() override {
    Session session(socket(), params_);
    if (!from_this_user(socket())) {
      try {
        refuse_other_user(session);
      } catch (const Poco::Exception&) {
        // the client left or stalled; there is nothing more to tell it
      }
      return;
    }
    while (session.hasMoreRequests()) {
      try {
        serve_one(session);
      } catch (const Poco::Net::NoMessageException&) {
        break;  // the client closed the connection or let it idle
      } catch (const Poco::TimeoutException&) {
        break;  // the client sent too slowly; nothing can be answered
      } catch (const Poco::Net::MessageException&) {
        send_bad_request(session);
        break;
      }
    }
  }

 private:
  void serve_one(Session& session) {
    Poco::Net::HTTPServerResponseImpl response(session);
    // hasMoreRequests has seen the head's first byte arrive.
    set_read_deadline(session.socket(), Poco::Timestamp() + kHeaderTimeout.totalMicroseconds());
    Poco::Net::HTTPServerRequestImpl request(response, session, params_);
    clear_read_deadline(session.socket());
    session.socket().setReceiveTimeout(params_->getTimeout());
    response.setVersion(request.getVersion());
    response.setKeepAlive(params_->getKeepAlive() && request.getKeepAlive() &&
                          session.canKeepAlive());
    if (request.getExpectContinue()) response.sendContinue();
    serve(table_, request, response, session);
    session.setKeepAlive(params_->getKeepAlive() && response.getKeepAlive() &&
                         session.canKeepAlive());
  }

  HTTPServerParams::Ptr params_;
  const std::vector<Route>& table_;
};

class ConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
 public:
  ConnectionFactory(HTTPServerParams::Ptr params, const std::vector<Route>& table)
      : params_(params), table_(table) {}
  Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& s) override {
    return new Connection(s, params_, table_);
  }

 private:
  HTTPServerParams::Ptr params_;
  const std::vector<Route>& table_;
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

void run_http_service(const std::vector<Route>& table) {
  // Both live as long as the process: it ends through _Exit, never by
  // returning from here.
  static Poco::ThreadPool pool(4, kThreads);
  const HTTPServerParams::Ptr params = server_params();
  auto* server =
      new Poco::Net::TCPServer(new ConnectionFactory(params, table), pool,
                               exclusive_listen_socket(service_address(), kThreads), params);
  server->start();
}
