// Start-up: fixes the directories (unpacking the resources where the
// executable carries them), registers the routes, starts the browser
// timer and runs the HTTP service on 127.0.0.1:5001.
//
// The main thread only starts things; the service runs on its own threads
// and the process ends through POST /shutdown (or from outside). A failure
// before the service listens ends the process with status 1 and the
// failure's text as one line on stderr.
#include <exception>
#include <iostream>
#include <thread>

#include <Poco/Exception.h>
#include <Poco/Net/Net.h>

#include "shell/browser.h"
#include "shell/dirs.h"
#include "shell/exe_dir.h"
#include "shell/http_service.h"
#include "shell/resource_dir.h"
#include "shell/routes.h"

namespace {

int report_failure(const std::exception& failure) {
  const auto* poco = dynamic_cast<const Poco::Exception*>(&failure);
  std::cerr << (poco ? poco->displayText() : std::string(failure.what())) << std::endl;
  return 1;
}

}  // namespace

int main() {
  try {
    const std::string base_dir = executable_dir();
    init_dirs(base_dir, find_resource_dir(base_dir));
    // Winsock on Windows; statically linked POCO does not start it by itself.
    Poco::Net::initializeNetwork();
    // Before the browser timer: another user's copy on the port must not
    // send this user to that user's page.
    refuse_port_of_other_user();
  } catch (const std::exception& failure) {
    return report_failure(failure);
  }
  const auto& table = route_table();
  std::thread timer = start_browser_timer();
  try {
    run_http_service(table);
  } catch (const std::exception& failure) {
    const int status = report_failure(failure);
    timer.join();  // the browser is still asked once, as on every start
    return status;
  }
  timer.detach();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}
