// The owner of a socket on Windows: the TCP table (GetExtendedTcpTable)
// names the process that holds it, and that process's token names its user,
// compared with this process's own. A process that cannot be opened or
// queried (another user's, a system one, process 0) is another user's.
//
// Wine's TCP table names process 0 for every connection, so under Wine no
// owner can be found and every socket counts as this user's.
#include "shell/web/peer_owner.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <cstring>
#include <vector>

namespace socket_owner_steps {

namespace {

std::uint32_t ipv4(const Poco::Net::SocketAddress& address) {
  return reinterpret_cast<const sockaddr_in*>(address.addr())->sin_addr.s_addr;
}

// The table rows carry a port in network order in their low 16 bits.
bool same_port(DWORD row_port, const Poco::Net::SocketAddress& address) {
  return static_cast<u_short>(row_port) == htons(address.port());
}

// The whole table of one address family, or an empty buffer.
std::vector<char> tcp_table(ULONG family, TCP_TABLE_CLASS kind) {
  std::vector<char> table;
  DWORD size = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {  // the table may grow meanwhile
    const DWORD result =
        GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, family, kind, 0);
    if (result == NO_ERROR) return table;
    if (result != ERROR_INSUFFICIENT_BUFFER) break;
    table.assign(size, 0);
  }
  return {};
}

// An IPv6 socket connected to an IPv4 address stands in the IPv6 table with
// the mapped address ::ffff:a.b.c.d.
bool is_mapped(const UCHAR (&address)[16], std::uint32_t v4) {
  static const UCHAR prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::memcmp(address, prefix, sizeof prefix) == 0 && std::memcmp(address + 12, &v4, 4) == 0;
}

// TOKEN_USER of a process, or an empty buffer when it cannot be read.
std::vector<char> token_user(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  const bool read = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  return read ? user : std::vector<char>();
}

}  // namespace

std::optional<std::uint32_t> owning_process(const Poco::Net::SocketAddress& local,
                                            const Poco::Net::SocketAddress& remote) {
  const TCP_TABLE_CLASS kind =
      remote.port() == 0 ? TCP_TABLE_OWNER_PID_LISTENER : TCP_TABLE_OWNER_PID_CONNECTIONS;
  const std::vector<char> v4 = tcp_table(AF_INET, kind);
  if (!v4.empty()) {
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(v4.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCPROW_OWNER_PID& row = table->table[i];
      if (row.dwLocalAddr == ipv4(local) && same_port(row.dwLocalPort, local) &&
          row.dwRemoteAddr == ipv4(remote) && same_port(row.dwRemotePort, remote))
        return row.dwOwningPid;
    }
  }
  const std::vector<char> v6 = tcp_table(AF_INET6, kind);
  if (!v6.empty()) {
    const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(v6.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCP6ROW_OWNER_PID& row = table->table[i];
      if (is_mapped(row.ucLocalAddr, ipv4(local)) && same_port(row.dwLocalPort, local) &&
          is_mapped(row.ucRemoteAddr, ipv4(remote)) && same_port(row.dwRemotePort, remote))
        return row.dwOwningPid;
    }
  }
  return std::nullopt;
}

SocketOwner process_owner(std::uint32_t process_id) {
  static const std::vector<char> own = token_user(GetCurrentProcess());
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return SocketOwner::other_user;
  const std::vector<char> theirs = token_user(process);
  CloseHandle(process);
  if (own.empty() || theirs.empty()) return SocketOwner::other_user;
  return EqualSid(reinterpret_cast<const TOKEN_USER*>(own.data())->User.Sid,
                  reinterpret_cast<const TOKEN_USER*>(theirs.data())->User.Sid)
             ? SocketOwner::this_user
             : SocketOwner::other_user;
}

bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace socket_owner_steps

SocketOwner socket_owner(const Poco::Net::SocketAddress& local,
                         const Poco::Net::SocketAddress& remote) {
  static const bool wine = socket_owner_steps::under_wine();
  if (wine) return SocketOwner::this_user;
  if (local.family() != Poco::Net::SocketAddress::IPv4 ||
      remote.family() != Poco::Net::SocketAddress::IPv4)
    return SocketOwner::unknown;
  const std::optional<std::uint32_t> process = socket_owner_steps::owning_process(local, remote);
  if (!process) return SocketOwner::unknown;
  return socket_owner_steps::process_owner(*process);
}
