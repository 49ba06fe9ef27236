// What the web layer serves: the route table and the folder whose files
// answer under /static/.
//
// Start-up builds it before the service starts; it is only read afterwards,
// so request threads share it without locks.
#pragma once

#include <string>
#include <vector>

#include "shell/web/route.h"

struct Site {
  std::vector<Route> routes;
  std::string static_folder;
};
