// Connections of the HTTP service whose reads can share one deadline.
//
// POCO bounds each read of a socket on its own, so a client that sends a
// byte now and then could keep a request head open for as long as it
// likes. The service listens on a DeadlineServerSocket, whose accepted
// connections carry a DeadlineSocketImpl: while a deadline is set, every
// read waits at most until it, and once it has passed a read fails with
// Poco::TimeoutException, as a per-read time-out does.
//
// A connection and its deadline belong to the one thread that serves it;
// accepting runs on the server's own thread.
#pragma once

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/ServerSocketImpl.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/Timestamp.h>

// A listening socket whose accepted connections are DeadlineSocketImpls.
class DeadlineServerSocketImpl : public Poco::Net::ServerSocketImpl {
 public:
  Poco::Net::SocketImpl* acceptConnection(Poco::Net::SocketAddress& client) override;
};

class DeadlineServerSocket : public Poco::Net::ServerSocket {
 public:
  DeadlineServerSocket() : ServerSocket(new DeadlineServerSocketImpl, true) {}
};

class DeadlineSocketImpl : public Poco::Net::StreamSocketImpl {
 public:
  explicit DeadlineSocketImpl(poco_socket_t fd) : StreamSocketImpl(fd) {}

  using StreamSocketImpl::receiveBytes;
  int receiveBytes(void* buffer, int length, int flags) override;

  void set_deadline(Poco::Timestamp deadline) {
    deadline_ = deadline;
    has_deadline_ = true;
  }
  void clear_deadline() { has_deadline_ = false; }

 private:
  Poco::Timestamp deadline_;
  bool has_deadline_ = false;
};

// Sets or lifts the deadline of a connection that a DeadlineServerSocket
// accepted (std::bad_cast for any other socket).
void set_read_deadline(Poco::Net::StreamSocket& socket, Poco::Timestamp deadline);
void clear_read_deadline(Poco::Net::StreamSocket& socket);
