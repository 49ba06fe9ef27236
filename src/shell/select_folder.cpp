#include "shell/select_folder.h"

#include <functional>
#include <string>
#include <thread>

#include "shell/os/folder_dialog.h"

namespace {

const char FOLDER_DIALOG_TITLE[] = "Seleziona la cartella di salvataggio";

// The dialog thread's work: shows the dialog and sets `chosen` to the chosen
// folder, leaving it "" on a cancel or any failure. Never throws.
void run_folder_dialog(std::string& chosen) {
  // An exception leaving a thread would end the whole process; a dialog
  // that fails is answered like a cancel.
  try {
    chosen = show_folder_dialog(FOLDER_DIALOG_TITLE);
  } catch (...) {
    chosen.clear();
  }
}

}  // namespace

Reply select_folder(Request&) {
  // A fresh thread, not the request's: on Windows the dialog needs a thread
  // whose COM apartment and windows it owns from start to end.
  std::string chosen;
  std::thread dialog(run_folder_dialog, std::ref(chosen));
  dialog.join();
  return json_reply({{"folder", chosen}});
}
