// The two switches of the protect form ("Salva" and "Invia per e-mail"): each
// shows its own fields only while it is on. Mail needs a saved account, so
// the e-mail switch says so while no SMTP server is stored and points the
// user to the settings panel.

import { FOLDER_EXAMPLE } from "./folder-check.js";
import { savedSmtpServer } from "./settings.js";

const byId = (id) => document.getElementById(id);

function bindSwitch(toggle, fields, onChange) {
  const sync = () => {
    fields.hidden = !toggle.checked;
    onChange();
  };
  toggle.addEventListener("change", sync);
  sync();
}

function syncAccountNotice() {
  byId("mail-account-missing").hidden = !byId("send-email").checked || savedSmtpServer() !== "";
}

export function setupOptions() {
  byId("folder-example").textContent = FOLDER_EXAMPLE;
  bindSwitch(byId("save-local"), byId("save-local-fields"), () => {});
  bindSwitch(byId("send-email"), byId("send-email-fields"), syncAccountNotice);
  document.addEventListener("settings-stored", syncAccountNotice);
  byId("open-settings").addEventListener("click", () => {
    byId("settings-panel").open = true;
    byId("smtp_server").focus();
  });
}
