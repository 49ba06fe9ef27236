// The two switches of the protect form ("Salva" and "Invia per e-mail"): each
// shows its own fields only while it is on. Mail needs an account, so turning
// it on with no SMTP server set points the user to the settings panel.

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
  byId("mail-account-missing").hidden = !byId("send-email").checked || byId("smtp_server").value.trim() !== "";
}

export function setupOptions() {
  bindSwitch(byId("save-local"), byId("save-local-fields"), () => {});
  bindSwitch(byId("send-email"), byId("send-email-fields"), syncAccountNotice);
  byId("smtp_server").addEventListener("input", syncAccountNotice);
  byId("open-settings").addEventListener("click", () => {
    byId("settings-panel").open = true;
    byId("smtp_server").focus();
  });
}
