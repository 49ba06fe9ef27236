#include "shell/child_processes.h"

#include <signal.h>
#include <sys/types.h>

void kill_child(long pid) { kill(static_cast<pid_t>(pid), SIGTERM); }
