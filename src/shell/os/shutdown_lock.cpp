#include "shell/os/shutdown_lock.h"

#include <condition_variable>
#include <mutex>

namespace {
std::mutex g_mutex;
std::condition_variable g_changed;
int g_writes = 0;
bool g_ending = false;
}  // namespace

ShutdownHold::ShutdownHold() {
  std::unique_lock<std::mutex> lock(g_mutex);
  // Once the end has begun this never returns: the process ends first.
  g_changed.wait(lock, [] { return !g_ending; });
  ++g_writes;
}

ShutdownHold::~ShutdownHold() {
  std::lock_guard<std::mutex> lock(g_mutex);
  --g_writes;
  g_changed.notify_all();
}

void stop_writes() {
  std::unique_lock<std::mutex> lock(g_mutex);
  g_ending = true;
  g_changed.wait(lock, [] { return g_writes == 0; });
  // Kept locked on the way out: no write starts, and a second caller
  // (the tray and /shutdown at once) waits here for the first one's exit.
  lock.release();
}
