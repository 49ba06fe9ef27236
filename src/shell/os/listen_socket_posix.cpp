// SO_REUSEADDR lets a restart bind while connections of the previous run
// are in TIME_WAIT, and still refuses a port that another socket listens
// on. SO_REUSEPORT, which POCO's two-argument bind also sets, would let a
// second process listen on the same port, so it stays off.
#include "shell/os/listen_socket.h"

#include "shell/web/deadline_socket.h"

Poco::Net::ServerSocket exclusive_listen_socket(const Poco::Net::SocketAddress& address,
                                                int backlog) {
  DeadlineServerSocket socket;
  socket.bind(address, /*reuseAddress=*/true, /*reusePort=*/false);
  socket.listen(backlog);
  return socket;
}
