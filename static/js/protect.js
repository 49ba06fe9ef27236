// The protect form: the chosen files, the password and the two options. One
// POST /encrypt per file, in turn, all with the same options; each file's
// entry shows its own result.

import { hold, track } from "./activity.js";
import { hasEnded } from "./api.js";
import { offerDownload } from "./download.js";
import { setupDropzone } from "./dropzone.js";
import { sendForProtection } from "./encrypt.js";
import { FileList } from "./file-list.js";
import { showStatus, clearStatus } from "./status.js";

const byId = (id) => document.getElementById(id);

function readOptions() {
  return {
    password: byId("password").value,
    saveLocal: byId("save-local").checked,
    destFolder: byId("dest-folder").value,
    sendEmail: byId("send-email").checked,
    recipient: byId("recipient").value,
  };
}

// The first reason not to send anything yet, with the field to fix; null when
// the form can go.
function problemWith(files, options) {
  if (files.entries.length === 0) {
    return { message: "Nessun file PDF caricato.", focus: "choose-files" };
  }
  if (options.password === "") {
    return { message: "La password è obbligatoria.", focus: "password" };
  }
  if (options.saveLocal && options.destFolder === "") {
    return { message: "Indica la cartella di destinazione, oppure disattiva il salvataggio.", focus: "dest-folder" };
  }
  if (options.sendEmail && options.recipient.trim() === "") {
    return { message: "Indica il destinatario, oppure disattiva l'invio per e-mail.", focus: "recipient" };
  }
  return null;
}

function successNote(options) {
  const notes = [];
  if (options.saveLocal) {
    notes.push("Salvato anche nella cartella.");
  }
  if (options.sendEmail) {
    notes.push("Inviato per e-mail.");
  }
  return notes.join(" ");
}

// A reply's message is shown as the program sent it: a failure carries the
// text of whatever failed, unchanged. The program saves before it mails, so
// after a failure with both options on the file may already be in the
// folder; the reply cannot say which step failed.
function failureText(result, options) {
  if (result.httpStatus !== 500) {
    return result.message;
  }
  const text = result.message || "Operazione non riuscita.";
  if (options.saveLocal && options.sendEmail) {
    return `${text} Se l'errore riguarda l'invio per e-mail, il file protetto è già stato salvato nella cartella di destinazione.`;
  }
  return text;
}

async function protectOne(entry, options) {
  const result = await sendForProtection(entry.file, options, {
    onProgress: (fraction) => entry.uploading(fraction),
    onProcessing: () => entry.processing(),
  });
  if (result.kind === "pdf") {
    entry.succeeded(result.filename, offerDownload(result.blob, result.filename), successNote(options));
    return true;
  }
  entry.failed(failureText(result, options));
  return false;
}

function summary(done, total) {
  if (done === total) {
    return ["success", total === 1 ? "Fatto: il file è protetto e scaricato." : `Fatto: ${total} file protetti e scaricati.`];
  }
  if (total === 1) {
    return ["error", "Operazione non riuscita: il motivo è indicato sotto il nome del file."];
  }
  return ["error", `Completati ${done} file su ${total}: i motivi degli errori sono nell'elenco.`];
}

export function setupProtect() {
  const form = byId("protect-form");
  const status = byId("protect-status");
  const button = byId("protect-button");
  const files = new FileList(byId("file-list"), byId("file-area"));
  let running = false;

  const lock = (on) => {
    running = on;
    form.setAttribute("aria-busy", String(on));
    button.textContent = on ? "Protezione in corso…" : "Proteggi";
    for (const control of form.elements) {
      hold(control, "protect", on);
    }
    files.setLocked(on);
  };

  setupDropzone({
    zone: byId("dropzone"),
    input: byId("pdf-input"),
    button: byId("choose-files"),
    accepts: () => !running && !hasEnded(),
    onFiles: (chosen) => {
      files.add(chosen);
      clearStatus(status);
    },
  });
  byId("clear-files").addEventListener("click", () => files.clear());

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (running || hasEnded()) {
      return;
    }
    const options = readOptions();
    const problem = problemWith(files, options);
    if (problem) {
      showStatus(status, "error", problem.message);
      byId(problem.focus).focus();
      return;
    }
    const entries = [...files.entries];
    lock(true);
    entries.forEach((e) => e.waiting());
    let done = 0;
    await track(async () => {
      for (const [i, entry] of entries.entries()) {
        showStatus(status, "busy", `Protezione in corso: file ${i + 1} di ${entries.length}…`);
        done += (await protectOne(entry, options)) ? 1 : 0;
      }
    });
    lock(false);
    if (!hasEnded()) {
      showStatus(status, ...summary(done, entries.length));
    }
  });
}
