// The two switches of the protect form ("Salva" and "Invia per e-mail"): each
// shows its own fields only while it is on.

function bindSwitch(toggle, fields) {
  const sync = () => {
    fields.hidden = !toggle.checked;
  };
  toggle.addEventListener("change", sync);
  sync();
}

export function setupOptions() {
  bindSwitch(document.getElementById("save-local"), document.getElementById("save-local-fields"));
  bindSwitch(document.getElementById("send-email"), document.getElementById("send-email-fields"));
}
