// The settings panel: every setting of the mail account and of the two
// e-mails, with the mail service chosen and the sender's name, saved with
// POST /save_settings, tried with POST /test_smtp or with a test e-mail to
// the sender, POST /send_test_email (both store them too). The port and
// the Cc list are checked before any goes out; edits not stored yet are
// marked, because the mail step of a protect request reads the stored
// settings, not the panel. A connection test or a test e-mail can be
// called off while it waits on a silent server.

import { hold, track } from "./activity.js";
import { postJson } from "./api.js";
import { looksLikeOneAddress, readAddressList } from "./addresses.js";
import { mailGuidance } from "./failure.js";
import { clearOnEdit, showFieldError } from "./field-error.js";
import { rememberSizeLimit } from "./mail-size.js";
import { setupVisibilityToggle } from "./password.js";
import { setupProviderChoice } from "./provider-choice.js";
import { showStatus } from "./status.js";

const TEXT_KEYS = ["smtp_provider", "smtp_server", "smtp_user", "smtp_pass", "sender_name", "cc_email", "email_subject", "email_body", "password_subject", "password_body"];

const byId = (id) => document.getElementById(id);

// The panel as typed, to tell whether it differs from what was stored.
function snapshot() {
  const values = TEXT_KEYS.map((key) => byId(key).value);
  return JSON.stringify([byId("smtp_port").value, byId("send_password_email").checked, ...values]);
}

let stored = "";
let storedServer = "";

export function hasUnsavedSettings() {
  return snapshot() !== stored;
}

// The SMTP server as stored, which the mail step uses.
export function savedSmtpServer() {
  return storedServer;
}

// Opens the panel and saves it, for a user who has to save first.
export function saveSettingsNow() {
  byId("settings-panel").open = true;
  byId("settings-form").requestSubmit();
}

function syncUnsaved() {
  byId("settings-unsaved").hidden = !hasUnsavedSettings();
}

// `sent`: the snapshot of what went to the program; `server`: its server.
function markStored(sent = snapshot(), server = byId("smtp_server").value.trim()) {
  stored = sent;
  storedServer = server;
  syncUnsaved();
  document.dispatchEvent(new CustomEvent("settings-stored"));
}

// { record } to send, or { field, message } for the first value to fix.
function readSettings() {
  const portText = byId("smtp_port").value.trim();
  const port = /^\d+$/.test(portText) ? Number.parseInt(portText, 10) : NaN;
  if (!(port >= 1 && port <= 65535)) {
    return { field: byId("smtp_port"), message: "La porta è un numero intero da 1 a 65535 (di solito 587, oppure 465)." };
  }
  const cc = readAddressList(byId("cc_email").value);
  if (cc.bad !== null) {
    return { field: byId("cc_email"), message: `«${cc.bad}» non sembra un indirizzo e-mail. Separa più indirizzi con una virgola o un punto e virgola.` };
  }
  // Stored as sent: the list with commas, as the program reads it.
  byId("cc_email").value = cc.list;
  const record = { smtp_port: port, send_password_email: byId("send_password_email").checked };
  TEXT_KEYS.forEach((key) => {
    record[key] = byId(key).value;
  });
  return { record };
}

// The sentences for a failure that no more particular one fits, by the
// request that failed.
const FAILED = {
  "/test_smtp": "Verifica della connessione non riuscita: controlla server, porta, utente e password, poi premi di nuovo «Verifica connessione».",
  "/send_test_email": "E-mail di prova non inviata: controlla server, porta, utente e password, poi premi di nuovo «Invia un'e-mail di prova».",
  "/save_settings": "Impostazioni non salvate: premi di nuovo «Salva impostazioni»; se non riesce, riavvia il programma.",
};

// A failure the program reported gets one Italian sentence, with its own
// text behind "Dettagli"; the page's own words for a reply that was none
// stand alone.
function showReply(status, reply, path) {
  if (reply.status === "success") {
    showStatus(status, "success", reply.message);
    return;
  }
  if (!reply.fromProgram) {
    showStatus(status, "error", reply.message);
    return;
  }
  const sentence = reply.guidance || (path !== "/save_settings" && mailGuidance(reply.message)) || FAILED[path];
  showStatus(status, "error", sentence, reply.message);
}

// A login that is no address is fine for some services, but it is also the
// sender of every e-mail, so the user is told.
function syncUserNote() {
  const user = byId("smtp_user").value.trim();
  byId("smtp_user-note").hidden = user === "" || looksLikeOneAddress(user);
}

export function setupSettings() {
  const form = byId("settings-form");
  const status = byId("settings-status");
  const saveButton = byId("save-settings");
  const testButton = byId("test-smtp");
  const mailButton = byId("send-test-email");
  const cancelButton = byId("cancel-test");
  let testing = null;
  // Before the stored state is taken: it sets the choice the page shows.
  setupProviderChoice();
  setupVisibilityToggle(byId("toggle-smtp-pass"), byId("smtp_pass"));
  clearOnEdit(byId("smtp_port"), byId("cc_email"));
  markStored();
  syncUserNote();
  form.addEventListener("input", syncUnsaved);
  form.addEventListener("change", syncUnsaved);
  byId("smtp_user").addEventListener("input", syncUserNote);

  // `storesAlways`: the connection test stores the record even when the
  // test itself fails.
  const run = async (path, busyButton, busyLabel, storesAlways) => {
    const read = readSettings();
    if (read.field) {
      showStatus(status, "error", "Impostazioni non salvate: correggi il campo indicato qui sopra.");
      byId("settings-panel").open = true;
      showFieldError(read.field, read.message);
      return;
    }
    const label = busyButton.textContent;
    // The pressed button is disabled while the request runs, which would
    // drop the focus to the page: it waits on the status instead, where the
    // outcome then stands.
    const focusLost = () => [busyButton, document.body, null].includes(document.activeElement);
    const tookFocus = focusLost();
    [saveButton, testButton, mailButton].forEach((b) => hold(b, "settings", true));
    form.setAttribute("aria-busy", "true");
    busyButton.textContent = busyLabel;
    showStatus(status, "busy", busyLabel);
    if (tookFocus) {
      status.focus();
    }
    const sent = snapshot();
    testing = storesAlways ? new AbortController() : null;
    cancelButton.hidden = testing === null;
    const reply = await track(() => postJson(path, read.record, testing ? testing.signal : undefined));
    testing = null;
    cancelButton.hidden = true;
    if (reply.fromProgram && (storesAlways || reply.status === "success")) {
      markStored(sent, read.record.smtp_server.trim());
    }
    if (reply.aborted) {
      const what = path === "/send_test_email" ? "Attesa annullata: il server SMTP non ha ancora risposto, l'e-mail di prova potrebbe partire comunque." : "Verifica annullata: il server SMTP non ha ancora risposto.";
      showStatus(status, "info", `${what} Le impostazioni potrebbero essere già salvate.`);
    } else {
      if (reply.sizeLimit !== undefined) {
        rememberSizeLimit(reply.sizeLimit);
      }
      showReply(status, reply, path);
    }
    busyButton.textContent = label;
    form.setAttribute("aria-busy", "false");
    [saveButton, testButton, mailButton].forEach((b) => hold(b, "settings", false));
    if (focusLost()) {
      status.focus();
    }
    status.scrollIntoView({ block: "nearest" });
  };

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    run("/save_settings", saveButton, "Salvataggio in corso…", false);
  });
  testButton.addEventListener("click", () => run("/test_smtp", testButton, "Verifica in corso…", true));
  // The test e-mail goes to the sender's own address, which a login that is
  // a plain name does not give.
  mailButton.addEventListener("click", () => {
    const user = byId("smtp_user").value.trim();
    if (!looksLikeOneAddress(user)) {
      showStatus(status, "error", "L'e-mail di prova va all'indirizzo dell'utente: per inviarla scrivi in «Utente» l'indirizzo e-mail completo della casella.");
      byId("smtp_user").focus();
      return;
    }
    run("/send_test_email", mailButton, "Invio in corso…", true);
  });
  cancelButton.addEventListener("click", () => {
    if (testing) {
      testing.abort();
    }
  });
}
