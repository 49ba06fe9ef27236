// The list of chosen files: each entry shows the file's name and size, then
// its upload progress and finally its own result (a download or a message).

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

// One file of the list and the view of its progress and result.
class FileEntry {
  constructor(file, onRemove) {
    this.file = file;
    this.url = null;
    this.node = element("li", "file-item");
    const main = element("div", "file-main");
    const text = element("div", "file-text");
    text.append(element("span", "file-name", file.name || "(senza nome)"), element("span", "file-size", formatSize(file.size)));
    this.removeButton = element("button", "button button-link file-remove", "Rimuovi");
    this.removeButton.type = "button";
    this.removeButton.setAttribute("aria-label", `Rimuovi ${file.name}`);
    this.removeButton.addEventListener("click", () => onRemove(this));
    const icon = element("span", "file-icon");
    icon.setAttribute("aria-hidden", "true");
    main.append(icon, text, this.removeButton);
    this.progress = element("progress", "file-progress");
    this.progress.max = 1;
    this.progress.hidden = true;
    this.progress.setAttribute("aria-label", `Avanzamento di ${file.name}`);
    this.result = element("p", "file-result");
    this.node.append(main, this.progress, this.result);
    this.setState("pending", "");
  }

  setState(state, text) {
    this.node.dataset.state = state;
    this.result.textContent = text;
  }

  waiting() {
    this.forgetDownload();
    this.progress.hidden = true;
    this.setState("waiting", "In attesa…");
  }

  uploading(fraction) {
    this.progress.hidden = false;
    this.progress.value = fraction;
    this.setState("uploading", `Invio in corso… ${Math.round(fraction * 100)}%`);
  }

  processing() {
    this.progress.hidden = false;
    this.progress.removeAttribute("value");
    this.setState("processing", "In elaborazione…");
  }

  succeeded(filename, url, note) {
    this.url = url;
    this.progress.hidden = true;
    this.setState("done", `Protetto: ${filename}. ${note}`.trim());
    const link = element("a", "file-download", "Scarica di nuovo");
    link.href = url;
    link.download = filename;
    this.result.append(" ", link);
  }

  failed(message) {
    this.progress.hidden = true;
    this.setState("error", message);
  }

  forgetDownload() {
    releaseDownload(this.url);
    this.url = null;
  }
}

export class FileList {
  constructor(list, area) {
    this.list = list;
    this.area = area;
    this.entries = [];
  }

  add(files) {
    for (const file of files) {
      const entry = new FileEntry(file, (e) => this.remove(e));
      this.entries.push(entry);
      this.list.append(entry.node);
    }
    this.area.hidden = this.entries.length === 0;
  }

  remove(entry) {
    entry.forgetDownload();
    entry.node.remove();
    this.entries = this.entries.filter((e) => e !== entry);
    this.area.hidden = this.entries.length === 0;
  }

  clear() {
    [...this.entries].forEach((e) => this.remove(e));
  }

  setLocked(locked) {
    this.entries.forEach((e) => {
      e.removeButton.disabled = locked;
    });
  }
}
