// "Scegli cartella": the program opens the desktop's folder dialog and the
// request waits, for minutes if need be, until the user closes it. The rest
// of the page stays usable meanwhile; only this button waits. Its messages
// stand under the folder field.

import { hold, track } from "./activity.js";
import { getJson, hasEnded, UNREACHABLE } from "./api.js";
import { clearFieldError } from "./field-error.js";
import { rememberNow } from "./remembered.js";
import { showStatus, clearStatus } from "./status.js";

export function setupFolderChooser() {
  const button = document.getElementById("choose-folder");
  const field = document.getElementById("dest-folder");
  const status = document.getElementById("folder-status");

  button.addEventListener("click", async () => {
    if (hasEnded()) {
      return;
    }
    hold(button, "folder", true);
    showStatus(status, "info", "Scegli la cartella nella finestra che si è aperta (se non la vedi, potrebbe essere dietro al browser).");
    const reply = await track(() => getJson("/select_folder"));
    hold(button, "folder", false);
    if (hasEnded()) {
      return;
    }
    if (!reply) {
      showStatus(status, "error", UNREACHABLE);
    } else if (typeof reply.folder === "string" && reply.folder !== "") {
      field.value = reply.folder;
      rememberNow();
      clearFieldError(field);
      showStatus(status, "info", "Cartella scelta.");
      field.focus();
    } else {
      clearStatus(status);
    }
  });
}
