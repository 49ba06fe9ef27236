// Windows lets a socket bind an address that another one holds unless the
// holder set SO_EXCLUSIVEADDRUSE, and the option counts only when it is set
// before bind; POCO creates the socket inside bind, so a socket impl of our
// own creates it earlier. SO_REUSEADDR stays off: on Windows it would let
// this socket take over a port in use.
#include "shell/os/listen_socket.h"

#include <winsock2.h>

#include "shell/web/deadline_socket.h"

namespace {

class ExclusiveSocketImpl : public DeadlineServerSocketImpl {
 public:
  explicit ExclusiveSocketImpl(int family) {
    init(family);
    setOption(SOL_SOCKET, SO_EXCLUSIVEADDRUSE, 1);
  }
};

class ExclusiveServerSocket : public Poco::Net::ServerSocket {
 public:
  explicit ExclusiveServerSocket(int family)
      : ServerSocket(new ExclusiveSocketImpl(family), true) {}
};

}  // namespace

Poco::Net::ServerSocket exclusive_listen_socket(const Poco::Net::SocketAddress& address,
                                                int backlog) {
  ExclusiveServerSocket socket(address.af());
  socket.bind(address, /*reuseAddress=*/false);
  socket.listen(backlog);
  return socket;  // the copy shares the one socket
}
