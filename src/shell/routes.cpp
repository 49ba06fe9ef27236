// The route table: every path and method the program answers, in one place.
#include "shell/routes.h"

#include "shell/page.h"
#include "shell/select_folder.h"
#include "shell/shutdown.h"

const std::vector<Route>& route_table() {
  static const std::vector<Route> table = {
      {"/", "GET", index, Body::raw},
      {"/select_folder", "GET", select_folder, Body::raw},
      {"/shutdown", "POST", shutdown, Body::raw},
  };
  return table;
}
