#include "shell/os/os.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <thread>

#include "shell/os/deadline_socket.h"

extern char** environ;

void open_url(const std::string& url) {
  // An argument vector, no shell: the URL is never read as a command.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
  // xdg-open may stay until the browser closes; reap it without waiting here.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

void terminate_process(long pid) { kill(static_cast<pid_t>(pid), SIGTERM); }

// SO_REUSEADDR lets a restart bind while connections of the previous run
// are in TIME_WAIT, and still refuses a port that another socket listens
// on. SO_REUSEPORT, which POCO's two-argument bind also sets, would let a
// second process listen on the same port, so it stays off.
Poco::Net::ServerSocket exclusive_listen_socket(const Poco::Net::SocketAddress& address,
                                                int backlog) {
  DeadlineServerSocket socket;
  socket.bind(address, /*reuseAddress=*/true, /*reusePort=*/false);
  socket.listen(backlog);
  return socket;
}
