#include "shell/os/end_process.h"

#include <cstdlib>

#include "shell/os/child_processes.h"
#include "shell/os/shutdown_lock.h"
#include "shell/os/tray.h"

void end_process(int status) {
  stop_writes();
  end_children();  // a dialog left open must not outlive the program
  remove_tray();   // nor its icon in the notification area
  std::_Exit(status);
}
