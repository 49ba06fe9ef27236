// "Chiudi programma": asks for confirmation, sends POST /shutdown, then
// replaces the page with a notice that the program has ended. From then on
// the page sends nothing more (api.js refuses).

import { isBusy } from "./activity.js";
import { markEnded, send } from "./api.js";

function showEnded() {
  document.getElementById("app").hidden = true;
  document.getElementById("app").inert = true;
  document.getElementById("shutdown-button").hidden = true;
  const ended = document.getElementById("ended");
  ended.hidden = false;
  document.getElementById("ended-title").focus();
}

export function setupShutdown() {
  const dialog = document.getElementById("shutdown-dialog");
  const confirm = document.getElementById("shutdown-confirm");
  const error = document.getElementById("shutdown-error");

  document.getElementById("shutdown-button").addEventListener("click", () => {
    document.getElementById("shutdown-busy").hidden = !isBusy();
    dialog.showModal();
    document.getElementById("shutdown-cancel").focus();
  });
  document.getElementById("shutdown-cancel").addEventListener("click", () => dialog.close());

  confirm.addEventListener("click", async () => {
    confirm.disabled = true;
    const response = await send("/shutdown", { method: "POST" });
    // No reply at all means the program is already gone: ended all the same.
    if (response && !response.ok) {
      error.hidden = false;
      error.textContent = `Il programma non si è chiuso (HTTP ${response.status}).`;
      confirm.disabled = false;
      return;
    }
    markEnded();
    dialog.close();
    showEnded();
  });
}
