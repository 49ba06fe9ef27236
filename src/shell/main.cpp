// Start-up: fixes the directories, registers the routes, starts the browser
// timer and runs the HTTP service on 127.0.0.1:5001.
//
// The main thread only starts things; the service runs on its own threads
// and the process ends through POST /shutdown (or from outside).
#include <iostream>
#include <thread>

#include <Poco/Exception.h>

#include "shell/browser.h"
#include "shell/dirs.h"
#include "shell/exe_dir.h"
#include "shell/http_service.h"
#include "shell/routes.h"

int main() {
  const std::string base_dir = executable_dir();
  init_dirs(base_dir, base_dir);  // templates/ and static/ stand beside the program
  const auto& table = route_table();
  std::thread timer = start_browser_timer();
  try {
    run_http_service(table);
  } catch (const Poco::Exception& e) {
    std::cerr << e.displayText() << std::endl;
    timer.join();  // the browser is still asked once, as on every start
    return 1;
  }
  timer.detach();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}
