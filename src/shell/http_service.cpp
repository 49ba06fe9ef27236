#include "shell/http_service.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/ThreadPool.h>

#include <sstream>

#include "shell/router.h"

namespace {

using Poco::Net::HTTPServerRequest;
using Poco::Net::HTTPServerResponse;

constexpr int kThreads = 64;

// Without a length or chunks, POCO would read a body until the client
// closes the connection; such a request carries no body here.
bool has_body(const HTTPServerRequest& request) {
  return request.hasContentLength() || request.getChunkedTransferEncoding();
}

void send(const Reply& reply, HTTPServerRequest& request, HTTPServerResponse& response) {
  response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
  if (!reply.content_type.empty()) response.setContentType(reply.content_type);
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  // A body the handler left unread would be taken for the next request.
  if (has_body(request) && request.stream().peek() != std::char_traits<char>::eof())
    response.setKeepAlive(false);
  response.setContentLength64(static_cast<Poco::Int64>(reply.body.size()));
  response.sendBuffer(reply.body.data(), reply.body.size());
}

class Handler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit Handler(const std::vector<Route>& table) : table_(table) {}

  void handleRequest(HTTPServerRequest& http, HTTPServerResponse& response) override {
    std::istringstream no_body;
    Request request{http, has_body(http) ? http.stream() : no_body, {}};
    const Reply reply = handle_request(table_, request);
    send(reply, http, response);
  }

 private:
  const std::vector<Route>& table_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit Factory(const std::vector<Route>& table) : table_(table) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override {
    return new Handler(table_);
  }

 private:
  const std::vector<Route>& table_;
};

Poco::Net::ServerSocket listen_socket() {
  Poco::Net::ServerSocket socket;
#ifdef _WIN32
  const bool reuse_address = false;  // on Windows it would let us share a taken port
#else
  const bool reuse_address = true;   // so a restart is not refused by TIME_WAIT
#endif
  socket.bind(Poco::Net::SocketAddress("127.0.0.1", 5001), reuse_address);
  socket.listen(kThreads);
  return socket;
}

Poco::Net::HTTPServerParams::Ptr server_params() {
  Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
  params->setMaxThreads(kThreads);
  params->setMaxQueued(256);
  params->setTimeout(Poco::Timespan(30, 0));
  params->setKeepAlive(true);
  params->setKeepAliveTimeout(Poco::Timespan(5, 0));
  return params;
}

}  // namespace

void run_http_service(const std::vector<Route>& table) {
  // Both live as long as the process: it ends through _Exit, never by
  // returning from here.
  static Poco::ThreadPool pool(4, kThreads);
  auto* server = new Poco::Net::HTTPServer(new Factory(table), pool, listen_socket(),
                                           server_params());
  server->start();
}
