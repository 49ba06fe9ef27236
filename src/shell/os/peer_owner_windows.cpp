// The owner of a socket on Windows: the TCP table (GetExtendedTcpTable)
// names the process that holds it, and that process's token names its user,
// compared with this process's own. A process that cannot be opened or
// queried (another user's, a system one, process 0) is another user's.
//
// Wine's TCP table names process 0 for every connection, so under Wine no
// owner can be found and every socket counts as this user's.
//
// Each refused connection leaves a line in the program's log, at most one a
// minute per peer process: its program's name and why it counted as
// another user's, so that a browser refused on some PC (an antivirus that
// proxies loopback, a sandboxed process) can be told from a real intruder.
#include "shell/os/peer_owner.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <cstring>
#include <vector>

#include <Poco/Logger.h>

#include "shell/os/unique_handle_windows.h"
#include "shell/os/user_sid_windows.h"
#include "shell/os/utf16_windows.h"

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

ProcessCheck check_process(std::uint32_t process_id) {
  const std::vector<char>& own = own_user_sid();
  const UniqueKernelHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return {Refusal::process_not_openable, ""};
  std::vector<char> theirs = user_sid(process.get());
  if (own.empty() || theirs.empty()) return {Refusal::token_not_readable, ""};
  PSID their_sid = theirs.data();
  if (EqualSid(const_cast<char*>(own.data()), their_sid)) return {Refusal::none, ""};
  const UCHAR parts = *GetSidSubAuthorityCount(their_sid);
  return {Refusal::another_sid,
          parts == 0 ? "" : "-" + std::to_string(*GetSidSubAuthority(their_sid, parts - 1))};
}

SocketOwner process_owner(std::uint32_t process_id) {
  return check_process(process_id).refusal == Refusal::none ? SocketOwner::this_user
                                                            : SocketOwner::other_user;
}

std::string process_image_name(std::uint32_t process_id) {
  const UniqueKernelHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return "";
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) return "";
  path.resize(size);
  return to_utf8(path.substr(path.find_last_of(L"\\/") + 1));
}

std::string refusal_line(std::optional<std::uint32_t> process_id, const std::string& image,
                         const ProcessCheck& check) {
  std::string why;
  switch (check.refusal) {
    case Refusal::another_sid:
      why = "gira come un altro utente (SID …" + check.sid_end + ")";
      break;
    case Refusal::process_not_openable: why = "il processo non si può aprire"; break;
    case Refusal::token_not_readable: why = "l'utente del processo non si può leggere"; break;
    case Refusal::no_table_row: why = "la connessione non compare nella tabella TCP"; break;
    case Refusal::none: why = "nessun motivo"; break;
  }
  const std::string who = process_id ? (image.empty() ? "programma sconosciuto" : image) +
                                           " (processo " + std::to_string(*process_id) + ")"
                                     : "un programma sconosciuto";
  return "Connessione rifiutata come di un altro utente: " + who + ", perché " + why + ".";
}

bool RefusalLog::due(std::uint32_t process_id, std::chrono::steady_clock::time_point now) {
  constexpr std::chrono::minutes kEvery(1);
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto entry = last_.begin(); entry != last_.end();)  // the map keeps to the last minute
    entry = now - entry->second >= kEvery ? last_.erase(entry) : std::next(entry);
  return last_.emplace(process_id, now).second;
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
  using namespace socket_owner_steps;
  const std::optional<std::uint32_t> process = owning_process(local, remote);
  const ProcessCheck check =
      process ? check_process(*process) : ProcessCheck{Refusal::no_table_row, ""};
  if (check.refusal == Refusal::none) return SocketOwner::this_user;
  // The listening socket's check at start is no connection refused.
  static RefusalLog refusals;
  constexpr std::uint32_t kNoRow = UINT32_MAX;
  if (remote.port() != 0 &&
      refusals.due(process.value_or(kNoRow), std::chrono::steady_clock::now()))
    Poco::Logger::get("connessioni")
        .warning(refusal_line(process, process ? process_image_name(*process) : "", check));
  return process ? SocketOwner::other_user : SocketOwner::unknown;
}
