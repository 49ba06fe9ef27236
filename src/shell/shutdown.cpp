#include "shell/shutdown.h"

#include <chrono>
#include <thread>

#include "shell/os/end_process.h"

void end_this_program() {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  end_process(0);
}

Reply shutdown_request(Request&) {
  std::thread(end_this_program).detach();
  return json_reply({{"status", "success"}});
}
