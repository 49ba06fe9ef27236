// Start-up: fixes the directories (unpacking the resources where the
// executable carries them), registers the routes, starts the browser
// timer and runs the HTTP service on 127.0.0.1:5001.
//
// The main thread only starts things, then serves the notification-area
// icon (on Windows); the service runs on its own threads and the process
// ends through POST /shutdown, the icon's menu, or from outside. A failure
// before the service listens ends the process with status 1, told in
// Italian with the failure's own text (start_failure.h).
//
// Every logger writes into the program's log (mail_log.h), the owner check
// of the connections among them; start-up sets that before anything logs.
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include <Poco/Logger.h>
#include <Poco/Net/Net.h>

#include "mail/mail_log.h"
#include "shell/browser.h"
#include "shell/os/dirs.h"
#include "shell/os/end_process.h"
#include "shell/os/known_folders.h"
#include "shell/os/old_temporaries.h"
#include "shell/os/owner_only.h"
#include "shell/os/service_port.h"
#include "shell/os/start_failure.h"
#include "shell/os/tray.h"
#include "shell/resource_dir.h"
#include "shell/routes.h"
#include "shell/web/failure_text.h"
#include "shell/web/http_service.h"

namespace {

// What the user is told of each failure before the service listens.
constexpr char kNoFolder[] =
    "Proteggi PDF non può avviarsi: non riesce a sapere in quale cartella si trova.";
constexpr char kNoResources[] =
    "Proteggi PDF non può avviarsi: non riesce a preparare i file della sua pagina, né nella "
    "cartella dei dati dell'utente né in quella dei file temporanei. Controlla che il disco "
    "non sia pieno e che la tua cartella utente si possa scrivere, poi avvia di nuovo "
    "Proteggi PDF.";
constexpr char kNoNetwork[] =
    "Proteggi PDF non può avviarsi: la rete del computer non è disponibile. Riavvia il "
    "computer, poi avvia di nuovo Proteggi PDF.";
constexpr char kOtherUsersCopy[] =
    "Proteggi PDF non può avviarsi: un altro utente di questo computer lo sta già usando, e "
    "può essere aperto da un solo utente alla volta. Chiedi a quell'utente di chiuderlo, poi "
    "avvia di nuovo Proteggi PDF.";
const std::string kPortTaken =
    "Proteggi PDF non può avviarsi: la porta " + std::to_string(kServicePort) +
    " di questo computer è già usata da un altro programma. Chiudi quel programma, poi avvia "
    "di nuovo Proteggi PDF.";

int report_failure(const char* message, const std::exception& failure) {
  report_start_failure(message, failure_text(failure));
  return 1;
}

// The files beside the program: what a write cut short left goes, and the
// key and the password sealed under it are kept from the computer's other
// users, also when an older version or a copied folder let them in.
void tidy_own_folder() {
  remove_old_temporaries(dirs().base_dir);
  Poco::Logger& log = Poco::Logger::get("avvio");
  for (const std::string& file : {dirs().key_file, dirs().settings_file}) {
    const std::string name = std::filesystem::u8path(file).filename().u8string();
    const OwnerOnly outcome = make_owner_only(file);
    if (outcome == OwnerOnly::tightened)
      log.information(name +
                      " era leggibile da altri utenti di questo computer: ora lo è "
                      "solo per questo utente.");
    if (outcome == OwnerOnly::failed)
      log.warning(name +
                  " è leggibile da altri utenti di questo computer e non si è potuto "
                  "impedirlo: sposta Proteggi PDF in una cartella tua.");
  }
}

}  // namespace

int main() {
  const bool another_copy = another_copy_runs();
  std::string base_dir;
  try {
    base_dir = executable_dir();
  } catch (const std::exception& failure) {
    return report_failure(kNoFolder, failure);
  }
  Poco::Logger::root().setChannel(mail_log_channel());
  try {
    init_dirs(base_dir, find_resource_dir(base_dir));
  } catch (const std::exception& failure) {
    return report_failure(kNoResources, failure);
  }
  tidy_own_folder();
  try {
    // Winsock on Windows; statically linked POCO does not start it by itself.
    Poco::Net::initializeNetwork();
  } catch (const std::exception& failure) {
    return report_failure(kNoNetwork, failure);
  }
  try {
    // Before the browser timer: another user's copy on the port must not
    // send this user to that user's page.
    refuse_port_of_other_user();
  } catch (const std::exception& failure) {
    return report_failure(kOtherUsersCopy, failure);
  }
  // Read by the service's threads for as long as the process lives: once
  // the service listens, main never returns.
  const Site site{route_table(), dirs().static_folder};
  std::thread timer = start_browser_timer();
  try {
    run_http_service(site);
  } catch (const std::exception& failure) {
    // This user's own copy serves already: its page opens, nothing to tell.
    if (another_copy) note_start_failure(failure_text(failure));
    else report_failure(kPortTaken.c_str(), failure);
    timer.join();  // the browser is still asked once, as on every start
    return 1;
  }
  timer.detach();
  // The icon's "Chiudi" and an end asked from outside wait for the writes
  // under way, as POST /shutdown does.
  run_tray(open_browser, [] { end_process(0); });
}
