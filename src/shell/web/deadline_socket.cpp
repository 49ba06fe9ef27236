#include "shell/web/deadline_socket.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

// As POCO's own accept, with a connection that keeps a deadline in place of
// its plain StreamSocketImpl.
Poco::Net::SocketImpl* DeadlineServerSocketImpl::acceptConnection(
    Poco::Net::SocketAddress& client) {
  if (sockfd() == POCO_INVALID_SOCKET) throw Poco::Net::InvalidSocketException();
  sockaddr_storage buffer;
  auto* address = reinterpret_cast<sockaddr*>(&buffer);
  poco_socklen_t length = sizeof buffer;
  poco_socket_t fd;
  do {
    fd = ::accept(sockfd(), address, &length);
  } while (fd == POCO_INVALID_SOCKET && lastError() == POCO_EINTR);
  if (fd == POCO_INVALID_SOCKET) error();  // throws
  client = Poco::Net::SocketAddress(address, length);
  return new DeadlineSocketImpl(fd);
}

int DeadlineSocketImpl::receiveBytes(void* buffer, int length, int flags) {
  if (has_deadline_) {
    const Poco::Timestamp::TimeDiff left = deadline_ - Poco::Timestamp();
    if (left <= 0 || !poll(Poco::Timespan(left), SELECT_READ)) throw Poco::TimeoutException();
  }
  return StreamSocketImpl::receiveBytes(buffer, length, flags);
}

void set_read_deadline(Poco::Net::StreamSocket& socket, Poco::Timestamp deadline) {
  dynamic_cast<DeadlineSocketImpl&>(*socket.impl()).set_deadline(deadline);
}

void clear_read_deadline(Poco::Net::StreamSocket& socket) {
  dynamic_cast<DeadlineSocketImpl&>(*socket.impl()).clear_deadline();
}
