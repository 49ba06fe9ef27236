// The protect form: the chosen files, the password and the two options. One
// POST /encrypt per file, in turn, all with the same options; each file's
// entry shows its own result. "Proteggi" takes only the files not done yet;
// a failed file can be tried again on its own, or, when only the save or
// the e-mail failed, had as a plain download. Everything that can be found
// wrong before an upload is found before it: the fields, the saved mail
// account, the size the mail server takes, the folder. "Annulla" calls a
// run off; leaving the page during one asks first.

import { hold, track } from "./activity.js";
import { hasEnded } from "./api.js";
import { addressOf, readAddressList } from "./addresses.js";
import { DownloadBudget } from "./download-budget.js";
import { setupDropzone } from "./dropzone.js";
import { sendForProtection } from "./encrypt.js";
import { explainProtectFailure } from "./failure.js";
import { clearFieldError, clearOnEdit, showFieldError } from "./field-error.js";
import { FileList } from "./file-list.js";
import { folderProblem } from "./folder-check.js";
import { formatSize } from "./format.js";
import { mailSize, rememberSizeLimit, sizeLimit } from "./mail-size.js";
import { passwordProblem } from "./password-field.js";
import { hasPdfSignature } from "./pdf-signature.js";
import { ownerPasswordProblem, restrictionFields } from "./restrictions.js";
import { hasUnsavedSettings, savedSmtpServer, saveSettingsNow } from "./settings.js";
import { addStatusAction, showStatus, clearStatus } from "./status.js";
import { downloadZip } from "./zip-download.js";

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
    if (savedSmtpServer() === "" && byId("smtp_server").value.trim() === "") {
      return { field: byId("send-email"), message: "Nessun server SMTP è salvato: indicalo nelle impostazioni e-mail e salvale, oppure disattiva l'invio per e-mail." };
    }
    if (options.recipients.list === "") {
      return { field: byId("recipient"), message: "Indica il destinatario, oppure disattiva l'invio per e-mail." };
    }
    if (options.recipients.bad !== null) {
      return { field: byId("recipient"), message: `«${options.recipients.bad}» non sembra un indirizzo e-mail. Separa più indirizzi con una virgola o un punto e virgola.` };
    }
  }
  return null;
}

// The files whose e-mail would be larger than the mail server takes.
function tooLargeForMail(entries) {
  const limit = sizeLimit();
  const large = entries.filter((e) => mailSize(e.file.size) > limit.bytes);
  if (large.length === 0) {
    return null;
  }
  const names = large.map((e) => `«${e.name}» (${formatSize(e.file.size)})`).join(", ");
  const whose = limit.announced ? `il limite di ${formatSize(limit.bytes)} indicato dal server di posta` : `${formatSize(limit.bytes)}, il limite di molti servizi di posta`;
  return `Con la codifica per l'e-mail (circa un terzo in più) ${large.length === 1 ? "questo file supera" : "questi file superano"} ${whose}: ${names}. Il server potrebbe rifiutare l'e-mail.`;
}

// "Inviato a …", with the recipients the server refused named apart.
function mailNote(options, refused) {
  if (refused.length === 0) {
    return `Inviato per e-mail a ${options.recipients.list}.`;
  }
  const refusedSet = new Set(refused.map((a) => addressOf(a).toLowerCase()));
  const accepted = options.recipients.parts.filter((a) => !refusedSet.has(addressOf(a).toLowerCase()));
  const to = accepted.length > 0 ? `Inviato a ${accepted.join(", ")}` : "Inviato in copia";
  return `${to}; rifiutato dal server: ${refused.join(", ")}.`;
}

function successNote(options, result) {
  const notes = [];
  if (options.saveLocal) {
    notes.push("Salvato anche nella cartella.");
  }
  if (options.sendEmail) {
    notes.push(mailNote(options, result.refused));
  }
  return notes.join(" ");
}

// What a file that was protected again without its save or e-mail says,
// after `failure` stopped the first try.
function plainDownloadNote(options, failure) {
  const step = failure ? failure.step : null;
  const mailFailed = step === "mail" || step === "password_mail";
  const parts = [];
  if (options.saveLocal) {
    parts.push(mailFailed ? "già salvato nella cartella" : "non salvato nella cartella");
  }
  if (options.sendEmail) {
    parts.push(step === "password_mail" ? "il PDF è stato inviato per e-mail, la password no" : "non inviato per e-mail");
  }
  return parts.length > 0 ? `Scaricato; ${parts.join(", ")}.` : "";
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

// Protects one entry: "done", "failed" or "cancelled".
async function protectOne(entry, options, { note, budget, signal }) {
  const result = await sendForProtection(entry.file, formOptions(options), {
    onProgress: (fraction) => entry.uploading(fraction),
    onProcessing: () => entry.processing(),
    signal,
  });
  if (result.kind === "cancelled") {
    entry.cancelled();
    return "cancelled";
  }
  if (result.kind === "pdf") {
    rememberSizeLimit(result.sizeLimit);
    entry.succeeded(result.blob, result.filename, note(result));
    entry.setWaiting(!budget.offer(entry.url, result.filename));
    return "done";
  }
  entry.failed(explainProtectFailure(result, options), options.password);
  return "failed";
}

function summary(done, total, waiting, cancelled) {
  const wait = waiting > 0
    ? ` ${waiting === 1 ? "Un file aspetta ancora di essere scaricato" : `${waiting} file aspettano ancora di essere scaricati`}: premi «Scarica tutti (ZIP)».`
    : "";
  if (cancelled) {
    return ["info", `Annullato: ${done === 1 ? "1 file protetto" : `${done} file protetti`} su ${total}; gli altri restano da proteggere.${wait}`];
  }
  if (done === total) {
    if (waiting > 0) {
      return ["success", `Fatto: ${total === 1 ? "il file è protetto" : `${total} file protetti`}.${wait}`];
    }
    return ["success", total === 1 ? "Fatto: il file è protetto e scaricato." : `Fatto: ${total} file protetti e scaricati.`];
  }
  if (total === 1) {
    return ["error", "Operazione non riuscita: il motivo è indicato sotto il nome del file."];
  }
  return ["error", `Completati ${done} file su ${total}: i motivi degli errori sono nell'elenco.${wait}`];
}

export function setupProtect() {
  const form = byId("protect-form");
  const status = byId("protect-status");
  const button = byId("protect-button");
  const cancel = byId("cancel-protect");
  let running = false;
  let uploading = null;

  const lock = (on) => {
    running = on;
    form.setAttribute("aria-busy", String(on));
    button.textContent = on ? "Protezione in corso…" : "Proteggi";
    for (const control of form.elements) {
      if (control !== cancel && control !== byId("download-zip")) {
        hold(control, "protect", on);
      }
    }
    cancel.hidden = !on;
    files.setLocked(on);
  };

  // The summary of a run ends up where the user looks: in view, with focus.
  const report = (kind, text) => {
    showStatus(status, kind, text);
    status.scrollIntoView({ block: "nearest" });
    status.focus();
  };

  // Checks the form, then sends each of `entries` in turn; `adjust` changes
  // the options typed for this run, `note` words a success from them;
  // `largeAccepted`: the user chose to send files above the mail limit.
  const run = async (entries, { adjust = (o) => o, note, largeAccepted = false } = {}) => {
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
    const large = options.sendEmail && !largeAccepted ? tooLargeForMail(entries) : null;
    if (large) {
      report("error", large);
      addStatusAction(status, "Proteggi comunque", () => run(entries, { adjust, note, largeAccepted: true }));
      return;
    }
    lock(true);
    if (options.saveLocal) {
      showStatus(status, "busy", "Controllo della cartella di destinazione…");
      const folder = await track(() => folderProblem(options.destFolder));
      if (folder) {
        lock(false);
        clearStatus(status);
        showFieldError(byId("dest-folder"), folder);
        return;
      }
    }
    entries.forEach((e) => e.waiting());
    uploading = new AbortController();
    const { signal } = uploading;
    const budget = new DownloadBudget();
    const wordSuccess = (result) => (note ? note(typed, entries[0].lastFailure) : successNote(options, result));
    let done = 0;
    await track(async () => {
      for (const [i, entry] of entries.entries()) {
        if (signal.aborted) {
          entry.pending();
          continue;
        }
        showStatus(status, "busy", `Protezione in corso: file ${i + 1} di ${entries.length}…`);
        const outcome = await protectOne(entry, options, { note: wordSuccess, budget, signal });
        done += outcome === "done" ? 1 : 0;
      }
      await budget.settled();
    });
    uploading = null;
    lock(false);
    if (!hasEnded()) {
      report(...summary(done, entries.length, files.waitingForDownload().length, signal.aborted));
      if (files.waitingForDownload().length > 0) {
        addStatusAction(status, "Scarica tutti (ZIP)", () => downloadAll());
      }
      const failed = entries.find((e) => e.hasFailed());
      if (failed) {
        // On a small window the file's own message may be out of view.
        addStatusAction(status, "Vai al file non riuscito", () => failed.reveal());
      }
    }
  };

  const zipOffer = byId("zip-offer");
  const syncZipOffer = () => {
    const waiting = files.waitingForDownload();
    zipOffer.hidden = waiting.length === 0;
    byId("zip-waiting").textContent = waiting.length === 0 ? ""
      : `Da scaricare (${waiting.length}): ${waiting.map((e) => e.output.filename).join(", ")}. Il browser non permette alla pagina di scaricarli da sola: l'archivio contiene tutti i file protetti dell'elenco.`;
  };

  const files = new FileList(byId("file-list"), byId("file-area"), {
    retry: (entry) => run([entry]),
    downloadAnyway: (entry) => run([entry], {
      adjust: (o) => ({ ...o, saveLocal: false, sendEmail: false }),
      note: plainDownloadNote,
    }),
    waitingChanged: () => syncZipOffer(),
  }, (count) => byId("dropzone").classList.toggle("dropzone-compact", count > 0));

  const downloadAll = async () => {
    const waiting = files.waitingForDownload();
    await downloadZip(files.outputs());
    waiting.forEach((e) => e.setWaiting(false));
  };
  byId("download-zip").addEventListener("click", downloadAll);

  cancel.addEventListener("click", () => {
    if (uploading) {
      uploading.abort();
    }
  });

  // A reload or a closed tab would cut the uploads short.
  window.addEventListener("beforeunload", (event) => {
    if (running) {
      event.preventDefault();
      event.returnValue = "";
    }
  });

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
  byId("send-email").addEventListener("change", () => clearFieldError(byId("send-email")));

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const toDo = files.toDo();
    if (toDo.length === 0 && files.entries.some((e) => e.hasFailed())) {
      report("info", "Nessun file da proteggere: quelli rimasti nell'elenco non si possono proteggere così come sono (il motivo è sotto ciascuno). Aggiungine altri.");
      return;
    }
    if (toDo.length === 0 && files.entries.some((e) => e.isDone())) {
      report("info", "I file dell'elenco sono già protetti: aggiungine altri, oppure usa «Scarica di nuovo».");
      return;
    }
    run(toDo);
  });
}
