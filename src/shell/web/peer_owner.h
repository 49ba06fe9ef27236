// Which OS user holds a TCP socket of this computer, found from the
// socket's addresses: the service serves only the user who runs it, and a
// second copy tells the port of another user's copy from its own.
//
// Each system asks its own table of sockets (peer_owner_posix.cpp,
// peer_owner_windows.cpp). Pure queries of the system; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>

#include <Poco/Net/SocketAddress.h>

enum class SocketOwner { this_user, other_user, unknown };

// The owner of the IPv4 TCP socket on this computer whose own address is
// `local` and whose peer is `remote`; for a listening socket `remote` is
// 0.0.0.0:0. Where the system cannot name the owner of any socket (Wine),
// every socket counts as this user's.
SocketOwner socket_owner(const Poco::Net::SocketAddress& local,
                         const Poco::Net::SocketAddress& remote);

// The steps beneath socket_owner, each tested on its own system.
namespace socket_owner_steps {
#ifdef _WIN32
// The id of the process that holds the socket, from the system's TCP table.
std::optional<std::uint32_t> owning_process(const Poco::Net::SocketAddress& local,
                                            const Poco::Net::SocketAddress& remote);
// this_user when the process runs as this program's user; a process that
// cannot be opened or queried is another user's.
SocketOwner process_owner(std::uint32_t process_id);
// Wine names process 0 as the owner of every connection.
bool under_wine();
#else
// What the kernel's socket diagnostics (netlink, one exact lookup) say of
// the socket: whether they found it, and the uid that made it unless no
// process holds it any more. Not found: no such socket, or no diagnostics.
struct SockDiag {
  bool found = false;
  std::optional<std::uint32_t> uid;
};
SockDiag sock_diag(const Poco::Net::SocketAddress& local, const Poco::Net::SocketAddress& remote);
// The uid from /proc/net/tcp and /proc/net/tcp6, where an IPv6 socket
// connected to an IPv4 address stands with the mapped address; nullopt
// when no process holds such a socket.
std::optional<std::uint32_t> uid_from_proc_net(const Poco::Net::SocketAddress& local,
                                               const Poco::Net::SocketAddress& remote);
#endif
}  // namespace socket_owner_steps
