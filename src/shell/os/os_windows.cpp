#include "shell/os/os.h"

#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include "shell/os/deadline_socket.h"
#include "shell/os/unique_handle_windows.h"
#include "shell/os/utf16_windows.h"

void open_url(const std::string& url) {
  ShellExecuteW(nullptr, L"open", to_utf16(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void terminate_process(long pid) {
  const UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)));
  if (process) TerminateProcess(process.get(), 1);
}

// Windows lets a socket bind an address that another one holds unless the
// holder set SO_EXCLUSIVEADDRUSE, and the option counts only when it is set
// before bind; POCO creates the socket inside bind, so a socket impl of our
// own creates it earlier. SO_REUSEADDR stays off: on Windows it would let
// this socket take over a port in use.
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
