// The route table: every path and method the program answers, in one place.
#include "shell/routes.h"

#include "mail/address_check_route.h"
#include "mail/smtp_check_route.h"
#include "mail/test_email_route.h"
#include "protect/encrypt_route.h"
#include "protect/password_check_route.h"
#include "settings/save_settings_route.h"
#include "shell/check_folder.h"
#include "shell/index_route.h"
#include "shell/select_folder.h"
#include "shell/shutdown.h"

const std::vector<Route>& route_table() {
  static const std::vector<Route> table = {
      // The page: any site may link to it.
      {"/", "GET", index_page, Body::raw, CrossSite::served},
      // Opens a dialog on the desktop.
      {"/select_folder", "GET", select_folder, Body::raw, CrossSite::refused},
      // Tells what lies on the disk.
      {"/check_folder", "GET", check_folder, Body::raw, CrossSite::refused},
      // Every POST changes state or runs work for the page alone.
      {"/save_settings", "POST", api_save_settings, Body::json, CrossSite::refused},
      {"/test_smtp", "POST", test_smtp, Body::json, CrossSite::refused},
      {"/send_test_email", "POST", send_test_email, Body::json, CrossSite::refused},
      {"/check_password", "POST", check_password, Body::json, CrossSite::refused},
      {"/check_address", "POST", check_address, Body::json, CrossSite::refused},
      {"/encrypt", "POST", encrypt_pdf, Body::raw, CrossSite::refused},
      {"/shutdown", "POST", shutdown_request, Body::raw, CrossSite::refused},
  };
  return table;
}
