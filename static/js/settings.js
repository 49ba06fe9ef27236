// The settings panel: every setting of the mail account and of the two
// e-mails, saved with POST /save_settings or tried with POST /test_smtp.

import { hold, track } from "./activity.js";
import { postJson } from "./api.js";
import { setupVisibilityToggle } from "./password.js";
import { showStatus } from "./status.js";

const TEXT_KEYS = ["smtp_server", "smtp_user", "smtp_pass", "cc_email", "email_subject", "email_body", "password_subject", "password_body"];

const byId = (id) => document.getElementById(id);

// The port goes as a number when it reads as a whole number, otherwise as the
// text typed, so the program's own port check can name what is wrong.
function portValue(text) {
  return /^\s*[+-]?\d+\s*$/.test(text) ? Number.parseInt(text, 10) : text;
}

function readSettings() {
  const record = { smtp_port: portValue(byId("smtp_port").value), send_password_email: byId("send_password_email").checked };
  TEXT_KEYS.forEach((key) => {
    record[key] = byId(key).value;
  });
  return record;
}

export function setupSettings() {
  const form = byId("settings-form");
  const status = byId("settings-status");
  const saveButton = byId("save-settings");
  const testButton = byId("test-smtp");
  setupVisibilityToggle(byId("toggle-smtp-pass"), byId("smtp_pass"));

  const run = async (path, busyText) => {
    [saveButton, testButton].forEach((b) => hold(b, "settings", true));
    form.setAttribute("aria-busy", "true");
    showStatus(status, "busy", busyText);
    const reply = await track(() => postJson(path, readSettings()));
    showStatus(status, reply.status === "success" ? "success" : "error", reply.message);
    form.setAttribute("aria-busy", "false");
    [saveButton, testButton].forEach((b) => hold(b, "settings", false));
  };

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    run("/save_settings", "Salvataggio in corso…");
  });
  testButton.addEventListener("click", () => run("/test_smtp", "Verifica della connessione in corso…"));
}
