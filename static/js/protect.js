// The protect form: the chosen files, the password and the two options. One
// POST /encrypt per file, in turn, all with the same options; each file's
// entry shows its own result. "Proteggi" takes only the files not done yet;
// a failed file can be tried again on its own, or, when only the save or
// the e-mail failed, had as a plain download.

import { hold, track } from "./activity.js";
import { hasEnded } from "./api.js";
import { readAddressList } from "./addresses.js";
import { offerDownload } from "./download.js";
import { setupDropzone } from "./dropzone.js";
import { sendForProtection } from "./encrypt.js";
import { explainProtectFailure } from "./failure.js";
import { clearFieldError, clearOnEdit, showFieldError } from "./field-error.js";
import { FileList } from "./file-list.js";
import { passwordProblem } from "./password-field.js";
import { hasPdfSignature } from "./pdf-signature.js";
import { ownerPasswordProblem, restrictionFields } from "./restrictions.js";
import { hasUnsavedSettings, saveSettingsNow } from "./settings.js";
import { addStatusAction, showStatus, clearStatus } from "./status.js";

const byId = (id) => document.getElementById(id);

function readOptions() {
  return {
    password: byId("password").value,
    saveLocal: byId("save-local").checked,
    destFolder: byId("dest-folder").value.trim(),
    sendEmail: byId("send-email").checked,
    recipients: readAddressList(byId("recipient").value),
    restrictions: restrictionFields(),
  };
}

// The first reason not to send anything yet, as { field, message }; null
// when the form can go. `files` are the entries to protect.
function problemWith(files, options) {
  if (files.length === 0) {
    return { field: byId("choose-files"), message: "Scegli almeno un file PDF." };
  }
  const password = passwordProblem();
  if (password) {
    return password;
  }
  const owner = ownerPasswordProblem(options.password);
  if (owner) {
    return owner;
  }
  if (options.saveLocal && options.destFolder === "") {
    return { field: byId("dest-folder"), message: "Indica la cartella di destinazione, oppure disattiva il salvataggio." };
  }
  if (options.sendEmail) {
    if (options.recipients.list === "") {
      return { field: byId("recipient"), message: "Indica il destinatario, oppure disattiva l'invio per e-mail." };
    }
    if (options.recipients.bad !== null) {
      return { field: byId("recipient"), message: `«${options.recipients.bad}» non sembra un indirizzo e-mail. Separa più indirizzi con una virgola o un punto e virgola.` };
    }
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

function formOptions(options) {
  return {
    password: options.password,
    saveLocal: options.saveLocal,
    destFolder: options.destFolder,
    sendEmail: options.sendEmail,
    recipient: options.recipients.list,
    restrictions: options.restrictions,
  };
}

async function protectOne(entry, options, note = successNote(options)) {
  const result = await sendForProtection(entry.file, formOptions(options), {
    onProgress: (fraction) => entry.uploading(fraction),
    onProcessing: () => entry.processing(),
  });
  if (result.kind === "pdf") {
    entry.succeeded(result.filename, offerDownload(result.blob, result.filename), note);
    return true;
  }
  entry.failed(explainProtectFailure(result, options));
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

// What a file that was protected without its save or e-mail says.
function plainDownloadNote(options) {
  const missed = [];
  if (options.saveLocal) {
    missed.push("non salvato nella cartella");
  }
  if (options.sendEmail) {
    missed.push("non inviato per e-mail");
  }
  return `Solo scaricato (${missed.join(", ")}).`;
}

export function setupProtect() {
  const form = byId("protect-form");
  const status = byId("protect-status");
  const button = byId("protect-button");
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

  // The summary of a run ends up where the user looks: in view, with focus.
  const report = (kind, text) => {
    showStatus(status, kind, text);
    status.scrollIntoView({ block: "nearest" });
    status.focus();
  };

  // Checks the form, then sends each of `entries` in turn; `adjust` changes
  // the options typed for this run, `note` words a success from them.
  const run = async (entries, { adjust = (o) => o, note } = {}) => {
    if (running || hasEnded()) {
      return;
    }
    const typed = readOptions();
    const options = adjust(typed);
    const problem = problemWith(entries, options);
    if (problem) {
      clearStatus(status);
      showFieldError(problem.field, problem.message);
      return;
    }
    if (options.sendEmail && hasUnsavedSettings()) {
      report("error", "Le impostazioni e-mail hanno modifiche non salvate, ma l'invio usa quelle salvate: salvale, poi premi di nuovo «Proteggi».");
      addStatusAction(status, "Salva le impostazioni", () => {
        clearStatus(status);
        saveSettingsNow();
      });
      return;
    }
    lock(true);
    entries.forEach((e) => e.waiting());
    let done = 0;
    await track(async () => {
      for (const [i, entry] of entries.entries()) {
        showStatus(status, "busy", `Protezione in corso: file ${i + 1} di ${entries.length}…`);
        done += (await protectOne(entry, options, note && note(typed))) ? 1 : 0;
      }
    });
    lock(false);
    if (!hasEnded()) {
      report(...summary(done, entries.length));
      const failed = entries.find((e) => e.hasFailed());
      if (failed) {
        // On a small window the file's own message may be out of view.
        addStatusAction(status, "Vai al file non riuscito", () => failed.reveal());
      }
    }
  };

  const files = new FileList(byId("file-list"), byId("file-area"), {
    retry: (entry) => run([entry]),
    downloadAnyway: (entry) => run([entry], {
      adjust: (o) => ({ ...o, saveLocal: false, sendEmail: false }),
      note: plainDownloadNote,
    }),
  }, (count) => byId("dropzone").classList.toggle("dropzone-compact", count > 0));

  setupDropzone({
    zone: byId("dropzone"),
    input: byId("pdf-input"),
    button: byId("choose-files"),
    accepts: () => !running && !hasEnded(),
    onFiles: async (chosen) => {
      const checked = await Promise.all(chosen.map(async (file) => ({ file, isPdf: await hasPdfSignature(file) })));
      files.add(checked);
      clearFieldError(byId("choose-files"));
      clearStatus(status);
    },
  });
  byId("clear-files").addEventListener("click", () => {
    files.clear();
    clearStatus(status);
    byId("choose-files").focus();
  });
  clearOnEdit(byId("dest-folder"), byId("recipient"));

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const toDo = files.toDo();
    if (toDo.length === 0 && files.entries.some((e) => e.isDone())) {
      report("info", "I file dell'elenco sono già protetti: aggiungine altri, oppure usa «Scarica di nuovo».");
      return;
    }
    run(toDo);
  });
}
