#include "shell/shutdown_lock.h"

#include <cstdlib>
#include <mutex>

#include "shell/child_processes.h"
#include "shell/os/tray.h"

namespace {
std::shared_mutex g_shutdown_lock;
}

std::shared_lock<std::shared_mutex> hold_off_shutdown() {
  return std::shared_lock<std::shared_mutex>(g_shutdown_lock);
}

void end_process(int status) {
  // Never released: once held, no new write can start before the exit.
  g_shutdown_lock.lock();
  end_children();  // a dialog left open must not outlive the program
  remove_tray();   // nor its icon in the notification area
  std::_Exit(status);
}
