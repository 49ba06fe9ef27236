// The list of chosen files: each entry shows the file's name and size, then
// its upload progress and finally its own result: a download link, or what
// failed with the program's text as the detail and what can be done next
// ("Riprova", "Scarica comunque"). Entries stay until removed, so that a
// second run only takes the files that are not done yet.

import { formatSize } from "./format.js";
import { releaseDownload } from "./download.js";

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) {
    node.className = className;
  }
  if (text !== undefined) {
    node.textContent = text;
  }
  return node;
}

function button(text, label, onClick) {
  const node = element("button", "button button-small", text);
  node.type = "button";
  node.setAttribute("aria-label", label);
  node.addEventListener("click", onClick);
  return node;
}

// One file of the list and the view of its progress and result.
class FileEntry {
  constructor(file, actions) {
    this.file = file;
    this.url = null;
    this.actions = actions;
    const name = file.name || "(senza nome)";
    this.node = element("li", "file-item");
    const main = element("div", "file-main");
    const text = element("div", "file-text");
    text.append(element("span", "file-name", name), element("span", "file-size", formatSize(file.size)));
    this.removeButton = element("button", "button button-link file-remove", "Rimuovi");
    this.removeButton.type = "button";
    this.removeButton.setAttribute("aria-label", `Rimuovi ${name}`);
    this.removeButton.addEventListener("click", () => actions.remove(this));
    const icon = element("span", "file-icon");
    icon.setAttribute("aria-hidden", "true");
    main.append(icon, text, this.removeButton);
    this.progress = element("progress", "file-progress");
    this.progress.max = 1;
    this.progress.hidden = true;
    this.progress.setAttribute("aria-label", `Avanzamento di ${name}`);
    this.result = element("p", "file-result");
    this.detail = element("p", "file-detail");
    this.buttons = element("div", "file-actions");
    this.node.append(main, this.progress, this.result, this.detail, this.buttons);
    this.name = name;
    this.setState("pending", "");
  }

  setState(state, text, detail = "") {
    this.node.dataset.state = state;
    this.result.textContent = text;
    this.detail.textContent = detail;
    this.buttons.replaceChildren();
  }

  // Neither protected nor refused: what "Proteggi" takes.
  isToDo() {
    return this.node.dataset.state === "pending" || this.node.dataset.state === "error";
  }

  hasFailed() {
    return this.node.dataset.state === "error";
  }

  isDone() {
    return this.node.dataset.state === "done";
  }

  refused() {
    this.setState("refused", "Non è un file PDF.");
  }

  waiting() {
    this.forgetDownload();
    this.progress.hidden = true;
    this.setState("waiting", "In attesa…");
  }

  uploading(fraction) {
    this.progress.hidden = false;
    this.progress.value = fraction;
    this.setState("uploading", `Caricamento… ${Math.round(fraction * 100)}%`);
  }

  processing() {
    this.progress.hidden = false;
    this.progress.removeAttribute("value");
    this.setState("processing", `In elaborazione… (${formatSize(this.file.size)})`);
  }

  succeeded(filename, url, note) {
    this.forgetDownload();
    this.url = url;
    this.progress.hidden = true;
    this.setState("done", `Protetto: ${filename}. ${note}`.trim());
    const link = element("a", "file-download", "Scarica di nuovo");
    link.href = url;
    link.download = filename;
    this.result.append(" ", link);
  }

  // `explained`: { step, headline, detail } (failure.js). After a failed
  // save or e-mail the file was protected all the same, so it can still be
  // had as a download.
  failed(explained) {
    this.progress.hidden = true;
    this.setState("error", explained.headline, explained.detail);
    if (explained.step === "save" || explained.step === "mail") {
      this.buttons.append(button("Scarica comunque", `Scarica comunque ${this.name}`, () => this.actions.downloadAnyway(this)));
    }
    this.buttons.append(button("Riprova", `Riprova ${this.name}`, () => this.actions.retry(this)));
    // A file can fail while the others of its run are still on their way.
    this.setLocked(this.actions.isLocked());
  }

  // Brings the entry into view with the focus on it, for a user sent here
  // from the run's summary.
  reveal() {
    this.node.tabIndex = -1;
    this.node.scrollIntoView({ block: "center" });
    this.node.focus();
  }

  setLocked(locked) {
    this.removeButton.disabled = locked;
    this.buttons.querySelectorAll("button").forEach((b) => {
      b.disabled = locked;
    });
  }

  forgetDownload() {
    releaseDownload(this.url);
    this.url = null;
  }
}

export class FileList {
  // actions: { retry(entry), downloadAnyway(entry) }; `onChange(count)`
  // follows the number of entries.
  constructor(list, area, actions, onChange) {
    this.list = list;
    this.area = area;
    this.entries = [];
    this.locked = false;
    this.actions = { ...actions, remove: (e) => this.remove(e), isLocked: () => this.locked };
    this.onChange = onChange;
  }

  // files: [{ file, isPdf }]
  add(files) {
    for (const { file, isPdf } of files) {
      const entry = new FileEntry(file, this.actions);
      if (!isPdf) {
        entry.refused();
      }
      this.entries.push(entry);
      this.list.append(entry.node);
    }
    this.changed();
  }

  toDo() {
    return this.entries.filter((e) => e.isToDo());
  }

  remove(entry) {
    entry.forgetDownload();
    entry.node.remove();
    this.entries = this.entries.filter((e) => e !== entry);
    this.changed();
  }

  clear() {
    [...this.entries].forEach((e) => this.remove(e));
  }

  changed() {
    this.area.hidden = this.entries.length === 0;
    this.onChange(this.entries.length);
  }

  setLocked(locked) {
    this.locked = locked;
    this.entries.forEach((e) => e.setLocked(locked));
  }
}
