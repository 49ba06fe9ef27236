#include "shell/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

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
